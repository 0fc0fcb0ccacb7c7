// The desktop C library's random sequence, made without it for the browser build.
#include "core/glibcrandom.h"
#include "core/state.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Draws taken from glibc 2.36's rand() after srand(seed): the n-th draw after seeding.
// The browser test reads this table too.
struct Draw {
    uint32_t seed;
    int n;
    int32_t value;
};
const Draw glibcDraws[] = {
    {0u, 1, 1804289383},
    {0u, 2, 846930886},
    {0u, 3, 1681692777},
    {0u, 50, 2038664370},
    {0u, 311, 995706887},
    {0u, 1000, 1143565421},
    {0u, 100000, 660658275},
    {1u, 1, 1804289383},
    {1u, 2, 846930886},
    {1u, 3, 1681692777},
    {1u, 50, 2038664370},
    {1u, 311, 995706887},
    {1u, 1000, 1143565421},
    {1u, 100000, 660658275},
    {7u, 1, 1045618677},
    {7u, 2, 1863967299},
    {7u, 3, 1272579899},
    {7u, 50, 1086333222},
    {7u, 311, 1241773527},
    {7u, 1000, 1850767143},
    {7u, 100000, 1673123431},
    {42u, 1, 71876166},
    {42u, 2, 708592740},
    {42u, 3, 1483128881},
    {42u, 50, 1195613547},
    {42u, 311, 2122459278},
    {42u, 1000, 896784309},
    {42u, 100000, 1947218706},
    {1167039u, 1, 1240263159},
    {1167039u, 2, 2049451666},
    {1167039u, 3, 1953872438},
    {1167039u, 50, 704359278},
    {1167039u, 311, 170956121},
    {1167039u, 1000, 1085420562},
    {1167039u, 100000, 920393550},
    {2147483647u, 1, 1065668062},
    {2147483647u, 2, 2142264300},
    {2147483647u, 3, 1066566375},
    {2147483647u, 50, 2008944371},
    {2147483647u, 311, 1546649487},
    {2147483647u, 1000, 1698607095},
    {2147483647u, 100000, 910617080},
    {2147483648u, 1, 1336741213},
    {2147483648u, 2, 1210407648},
    {2147483648u, 3, 1447044896},
    {2147483648u, 50, 820881754},
    {2147483648u, 311, 581761865},
    {2147483648u, 1000, 193932953},
    {2147483648u, 100000, 1214836719},
    {4294967295u, 1, 254925627},
    {4294967295u, 2, 1205188300},
    {4294967295u, 3, 366127624},
    {4294967295u, 50, 682342477},
    {4294967295u, 311, 2128411352},
    {4294967295u, 1000, 1892540048},
    {4294967295u, 100000, 2125453799},
};

} // namespace

TEST(GlibcRandom, GivesGlibcsDrawsForEachSeed) {
    for (const Draw &draw : glibcDraws) {
        SCOPED_TRACE(testing::Message() << "seed " << draw.seed << ", draw " << draw.n);
        GlibcRandom random;
        seedGlibcRandom(random, draw.seed);
        int32_t value = -1;
        for (int i = 0; i < draw.n; i++) value = nextGlibcRandom(random);
        EXPECT_EQ(value, draw.value);
    }
}

#ifdef __GLIBC__
// Where the tests run on glibc, its rand() itself is the reference for many more seeds.
TEST(GlibcRandom, FollowsThisCLibrarysRand) {
    for (uint32_t seed : {2u, 3u, 100u, 65535u, 65536u, 123456789u, 3000000000u, 4294967294u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        GlibcRandom random;
        seedGlibcRandom(random, seed);
        std::srand(seed);
        for (int i = 0; i < 2000; i++) ASSERT_EQ(nextGlibcRandom(random), std::rand()) << i;
    }
}
#endif

// The rules draw from the game's own generator: the C library's rand() drawing in between
// shifts nothing, and looking at the next draw takes none.
TEST(GameRandom, OwnSequenceUntouchedByRandAndByLooking) {
    GlibcRandom reference;
    seedGlibcRandom(reference, 77);
    seedRandom(77);
    std::srand(5);
    for (int i = 0; i < 100; i++) {
        SCOPED_TRACE(i);
        [[maybe_unused]] int libraryDraw = std::rand();
        const int32_t next = nextRandomDraw();
        EXPECT_EQ(nextRandomDraw(), next);
        const int32_t drawn = randomDraw();
        EXPECT_EQ(drawn, next);
        EXPECT_EQ(drawn, nextGlibcRandom(reference));
    }
}
