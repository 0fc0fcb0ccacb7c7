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

// Reads the command line into options. Returns -1 to go on with the game, or the status to
// end with at once: 0 after --help or --version, 2 after a line on standard error for a bad
// command line.
int readOptions(int argc, char **argv, Options &options);

// The seed for --seed's text: false when it is not a whole number from 0 to 4294967295.
bool parseSeed(const char *text, uint32_t &seed);
