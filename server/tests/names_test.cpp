// Players' names: what is kept, what is refused.
#include "names.h"

#include <gtest/gtest.h>

using namespace server;

TEST(Names, KeptTrimmedAndComposed) {
    struct Case {
        std::string given, kept;
    } cases[] = {
        {"Ann", "Ann"},
        {"  Ann Lee  ", "Ann Lee"},
        {"e\xcc\x81mile", "\xc3\xa9mile"}, // e + combining acute becomes é
        {"Ölçü-9_x.y", "Ölçü-9_x.y"},
        {"東京タワー", "東京タワー"},
        {"محمد", "محمد"},
        {"१२३ ग्रह", "१२३ ग्रह"}, // Devanagari digits, a letter with its vowel mark
        {"abcdefghijklmnop", "abcdefghijklmnop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        NameCheck check = checkName(c.given);
        EXPECT_EQ(check.error, "");
        EXPECT_EQ(check.name, c.kept);
    }
}

TEST(Names, Refused) {
    for (std::string bad : {
             std::string(""),
             std::string("   "),
             std::string("abcdefghijklmnopq"),
             std::string(1000, 'a'),
             std::string("<script>"),
             std::string("a'; DROP TABLE runs;--"),
             std::string("evil\xe2\x80\xaegnp.exe"), // right-to-left override
             std::string("a\xe2\x80\x8b"
                         "b"), // zero-width space
             std::string("tab\there"),
             std::string("nul\0x", 5),
             std::string("\xff\xfe"),
             std::string("\xcc\x81"
                         "a"), // a mark with no letter before it
             std::string("smile\xf0\x9f\x98\x80"),
         }) {
        SCOPED_TRACE(bad);
        NameCheck check = checkName(bad);
        EXPECT_NE(check.error, "");
        EXPECT_EQ(check.name, "");
    }
}
