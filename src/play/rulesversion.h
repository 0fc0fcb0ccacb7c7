// The version of the game's rules, apart from the game's own version: what a recording is
// replayed by. A recording names the game version that made it (its format stays); the table
// below tells which rules that version plays.
#pragma once

#include <cstdint>
#include <string_view>

// The rules of every screen's handler as this build plays them. It moves with any change to
// how a frame plays, however late in a game; the golden replays fail until it has moved.
inline constexpr int32_t rulesVersion = 1;

// One release of the game and the rules it plays.
struct GameRules {
    std::string_view gameVersion;
    int32_t rules;
};

// Every released game version with its rules, oldest first; this build's version is the last
// row, which a new release adds (with rulesVersion when its rules changed).
inline constexpr GameRules rulesOfGames[] = {
    {"1.0.0", 1},
    {"1.1.0", 1},
};

// The rules a game version plays, 0 for a version the table does not know.
constexpr int32_t rulesOf(std::string_view gameVersion) {
    for (const GameRules &row : rulesOfGames)
        if (row.gameVersion == gameVersion) return row.rules;
    return 0;
}
