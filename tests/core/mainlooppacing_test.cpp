// Frame pacing: the desktop's sleep at the end of a frame, and the game frames each of the
// browser's animation callbacks runs.
#include "platform/mainloop.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Game frames run over seconds of callbacks every intervalMs, each late by jitterMs on
// every other callback (and early by as much on the others); the most run by one callback.
struct CallbackRun {
    int64_t frames = 0;
    int most = 0;
};
CallbackRun callbacks(double intervalMs, double seconds, double jitterMs = 0) {
    CallbackRun run;
    double lag = 0;
    double last = 0;
    const int64_t count = int64_t(seconds * 1000 / intervalMs);
    for (int64_t i = 1; i <= count; i++) {
        double now = i * intervalMs + (i % 2 ? jitterMs : -jitterMs);
        int frames = framesDue(lag, now - last);
        last = now;
        run.frames += frames;
        run.most = std::max(run.most, frames);
    }
    return run;
}

} // namespace

TEST(FramesDue, KeepsSixtyTwoAndAHalfFramesASecondWhateverTheDisplaysRate) {
    struct Case {
        double hz;
        double jitterMs;
    };
    for (Case c : {Case{60, 0}, {60, 1.5}, {59.94, 0}, {75, 0}, {120, 0}, {144, 2}, {240, 0}}) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, jitter " << c.jitterMs << " ms");
        CallbackRun run = callbacks(1000 / c.hz, 60, c.jitterMs);
        EXPECT_NEAR(double(run.frames), 3750, 3750 * 0.002);
        EXPECT_LE(run.most, mostFramesPerCallback);
    }
}

TEST(FramesDue, DropsTheTimeOfAStallInsteadOfCatchingUp) {
    double lag = 0;
    EXPECT_EQ(framesDue(lag, 16), 1);
    EXPECT_EQ(framesDue(lag, 500), 2); // half a second held up: two frames, not 31
    EXPECT_LE(lag, frameMs);
    EXPECT_EQ(framesDue(lag, 16), 1); // then the game goes on at its rate
    EXPECT_EQ(framesDue(lag, 16), 1);
    EXPECT_EQ(framesDue(lag, 0), 0);
    EXPECT_EQ(framesDue(lag, -5), 0); // a clock that went back owes nothing
}

TEST(FramesDue, ADisplaySlowerThanTheGameGetsAtMostTwoFramesACallback) {
    CallbackRun run = callbacks(1000.0 / 30, 10);
    EXPECT_EQ(run.most, 2);
    EXPECT_NEAR(double(run.frames), 600, 1); // 30 callbacks x 2: the game runs slower
}

TEST(Pacing, SleepsOutTheRestOfTheBudget) {
    struct Case {
        uint32_t start, now, sleep;
    };
    const Case cases[] = {
        {1000, 1010, 6},     // 10 ms used
        {1000, 1016, 1},     // exactly the budget: still one millisecond
        {1000, 1017, 0},     // overrun: no sleep
        {1000, 1500, 0},     // long overrun
        {1000, 1000, 16},    // nothing used yet
        {0xFFFFFFFAu, 4, 6}, // 10 ms across the wrap of the tick count
        {0xFFFFFFF0u, 0, 1}, // 16 ms across the wrap
        {0xFFFFFFF0u, 1, 0}, // 17 ms across the wrap
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " now " << c.now);
        EXPECT_EQ(frameDelay(c.start, c.now), c.sleep);
    }
}
