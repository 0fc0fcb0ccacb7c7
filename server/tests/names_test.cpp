// Players' names: what is kept, what is refused and why.
#include "names.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace server;

namespace {

const std::string needed = "a name is needed";
const std::string tooLong = "the name is too long: at most 16 characters";
const std::string notUtf8 = "the name is not UTF-8 text";
const std::string control = "the name has a control or formatting character";
const std::string only = "the name may have only letters, digits, spaces and - _ .";
const std::string noLetter = "the name needs a letter or a digit";
const std::string invisible = "the name has an invisible character";
const std::string styled = "the name has a character written another way (full-width or styled)";
const std::string alphabets = "the name mixes alphabets";
const std::string digits = "the name mixes digits of different kinds";

struct Kept {
    std::string given, kept;
};

const Kept kept[] = {
    {"Ann", "Ann"},
    {"  Ann Lee  ", "Ann Lee"},
    {"e\xcc\x81mile", "\xc3\xa9mile"}, // e + combining acute becomes é
    {"Zoe\xcc\x88", "Zoë"},
    {"Émile Núñez", "Émile Núñez"},
    {"Ölçü-9_x.y", "Ölçü-9_x.y"},
    {"Анна", "Анна"},
    {"Ἀθηνᾶ", "Ἀθηνᾶ"},
    {"太郎", "太郎"},
    {"山田 はなこ", "山田 はなこ"},
    {"山田\xe3\x80\x80はなこ", "山田 はなこ"}, // an IME's ideographic space becomes a plain one
    {"東京タワー", "東京タワー"},
    {"Ann 太郎", "Ann 太郎"}, // Latin beside Han, as Japanese and Chinese text has it
    {"김민준", "김민준"},
    {"محمد", "محمد"},
    {"१२३ ग्रह", "१२३ ग्रह"},        // Devanagari digits, a letter with its vowel mark
    {"Ann\xc2\xa0Lee", "Ann Lee"}, // no-break space
    {"\xc2\xa0"
     "Ann\xe2\x80\x83",
     "Ann"}, // no-break and em spaces trimmed like plain ones
    {"007", "007"},
    {"abcdefghijklmnop", "abcdefghijklmnop"},
};

struct Refused {
    std::string given, error;
};

const Refused refused[] = {
    {"", needed},
    {"   ", needed},
    {"\xc2\xa0", needed},             // a lone no-break space
    {"\xe3\x80\x80\xc2\xa0", needed}, // ideographic and no-break spaces
    {"abcdefghijklmnopq", tooLong},
    {std::string(1000, 'a'), tooLong},
    {"\xff\xfe", notUtf8},
    {"evil\xe2\x80\xaegnp.exe", control}, // right-to-left override
    {"tab\there", control},
    {std::string("nul\0x", 5), control},
    {"a\xd8\x80"
     "b",
     control}, // Arabic number sign, a visible format character
    {"<script>", only},
    {"x'; DROP runs--", only},
    {"\xcc\x81"
     "a",
     only}, // a mark with no letter before it
    {"smile\xf0\x9f\x98\x80", only},
    {"---", noLetter},
    {"_._", noLetter},
    {"\xe3\x85\xa4", invisible},                         // Hangul filler U+3164
    {"\xef\xbe\xa0\xef\xbe\xa0\xef\xbe\xa0", invisible}, // half-width Hangul filler U+FFA0 x3
    {"\xe1\x85\x9f\xe1\x85\xa0", invisible},             // Hangul choseong and jungseong fillers
    {"Ann\xef\xb8\x8f", invisible},                      // variation selector 16 after a letter
    {"Ann\xe1\x9e\xb4", invisible},                      // Khmer inherent vowel U+17B4
    {"a\xe2\x80\x8b"
     "b",
     invisible},                                      // zero-width space
    {"An\xc2\xadn", invisible},                       // soft hyphen
    {"a\xcc\x81\xcc\x81", invisible},                 // the same accent twice over one letter
    {"\xef\xbc\xa1\xef\xbd\x8e\xef\xbd\x8e", styled}, // full-width Ａｎｎ
    {"\xf0\x9d\x90\x80nn", styled},                   // mathematical bold A
    {"\xef\xac\x81sh", styled},                       // the fi ligature
    {"\xef\xbe\x8a\xef\xbe\x85\xef\xbd\xba", styled}, // half-width katakana ﾊﾅｺ
    {"\xd0\x90nn", alphabets},                        // Cyrillic А, Latin nn
    {"P\xd0\xb0ypal", alphabets},                     // Latin with one Cyrillic а
    {"Anna Анна", alphabets},
    {"太郎 Анна", alphabets},
    {"Ann 1\xe0\xa5\xa8", digits}, // an ASCII 1 and a Devanagari 2
};

} // namespace

TEST(Names, KeptTrimmedAndComposed) {
    for (const Kept &c : kept) {
        SCOPED_TRACE(c.given);
        NameCheck check = checkName(c.given);
        EXPECT_EQ(check.error, "");
        EXPECT_EQ(check.name, c.kept);
    }
}

TEST(Names, RefusedWithTheReason) {
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.given);
        NameCheck check = checkName(c.given);
        EXPECT_EQ(check.error, c.error);
        EXPECT_EQ(check.name, "");
    }
}

// The server checks names on several threads, all with the one spoof checker.
TEST(Names, SameAnswersOnManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&wrong, t] {
            for (int round = 0; round < 50; ++round) {
                for (const Kept &c : kept) wrong[t] += checkName(c.given).name != c.kept;
                for (const Refused &c : refused) wrong[t] += checkName(c.given).error != c.error;
            }
        });
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}
