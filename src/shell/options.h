// The command line, read once at start.
#pragma once

#include <cstdint>
#include <string>

struct Options {
    bool seedGiven = false; // --seed was given
    uint32_t seed = 0;      // --seed N: the random generator's seed, 0 to 4294967295
    std::string record;     // --record FILE, or empty
    std::string replay;     // --replay FILE, or empty
    std::string resume;     // --resume FILE: the recording whose game goes on, or empty
    bool fast = false;      // --fast: a replay runs without pacing
};

// The game's refusals of a command line, one row each: its code and its words. The game says
// one as refusalLead, its words, the option or value it refuses, and refusalEnd, on standard
// error; the page (web/page-constants.py reads the rows) knows each by its code and says it
// in the words of its address.
#define SKYSCREE_REFUSALS(ROW)                                                                     \
    ROW(SeedNotNumber, "--seed wants a whole number from 0 to 4294967295, not ")                   \
    ROW(RecordEmpty, "--record wants a file name, not an empty one")                               \
    ROW(ReplayEmpty, "--replay wants a file name, not an empty one")                               \
    ROW(NeedsValue, "option needs a value: ")                                                      \
    ROW(UnknownOption, "unknown option ")                                                          \
    ROW(UnexpectedArgument, "unexpected argument ")                                                \
    ROW(RecordWithReplay, "--record and --replay cannot be used together")                         \
    ROW(SeedWithReplay, "--seed cannot be used with --replay, which takes the recording's seed")   \
    ROW(FastWithoutReplay, "--fast needs --replay")                                                \
    ROW(ResumeEmpty, "--resume wants a file name, not an empty one")                               \
    ROW(ResumeWithReplay, "--resume and --replay cannot be used together")                         \
    ROW(ResumeWithoutRecord, "--resume needs --record, the new file that the game goes on in")     \
    ROW(SeedWithResume, "--seed cannot be used with --resume, which takes the recording's seed")

#define SKYSCREE_REFUSAL_CODE(code, words) code,
enum class Refusal { SKYSCREE_REFUSALS(SKYSCREE_REFUSAL_CODE) };
#undef SKYSCREE_REFUSAL_CODE

inline constexpr const char *refusalLead = "skyscree: ";   // a refusal's line starts so
inline constexpr const char *refusalEnd = " (see --help)"; // and ends so

// Reads the command line into options. Returns -1 to go on with the game, or the status to
// end with at once: 0 after --help or --version, 2 after a line on standard error for a bad
// command line.
int readOptions(int argc, char **argv, Options &options);

// The seed for --seed's text: false when it is not a whole number from 0 to 4294967295.
bool parseSeed(const char *text, uint32_t &seed);
