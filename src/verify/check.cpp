#include "verify/check.h"

#include "core/frame.h"
#include "core/replay.h"
#include "core/state.h"
#include "platform/controls.h"
#include "verify/sha256.h"

#include <algorithm>
#include <cstdio>

namespace {

// The game being played, its key summed up frame by frame of play. What the game did is
// told, not the input that made it: a button the rules ignored, a pause, a volume step or a
// walk against the edge leave every frame of play as it was, and so the key.
struct GameKey {
    bool playing = false;
    int64_t start = 0;      // the frame the menu started it on
    int64_t playFrames = 0; // frames on which the play update ran, so far
    uint64_t lanes[2] = {}; // the frames' state, mixed in two lanes
};

// Two numbers in one word, each kept whole.
uint64_t pair(int32_t low, int32_t high) {
    return uint64_t(uint32_t(low)) | uint64_t(uint32_t(high)) << 32;
}

// The halves of the 128-bit product folded: every bit of both words counts. Made of 32-bit
// halves, so that every machine gives the same in plain C++.
uint64_t mix(uint64_t a, uint64_t b) {
    const uint64_t low = (a & 0xffffffff) * (b & 0xffffffff), high = (a >> 32) * (b >> 32);
    const uint64_t across = (a >> 32) * (b & 0xffffffff), back = (a & 0xffffffff) * (b >> 32);
    const uint64_t middle = (low >> 32) + (across & 0xffffffff) + (back & 0xffffffff);
    return (middle << 32 | (low & 0xffffffff)) ^
           (high + (across >> 32) + (back >> 32) + (middle >> 32));
}

// A game the menu started, its lanes at their start values.
void startKey(GameKey &game, const GameStart &start) {
    game = GameKey{true, start.frame, 0, {0x243f6a8885a308d3, 0x13198a2e03707344}};
}

// The play's state after a frame of play: the hero, the falling rocks, the number of landed
// rocks (the rest of the pile follows from the rocks that fell), the door, score, lives,
// level and the level's rock kind. The explosions are left out (they move on during a pause), and
// so are the volume and the pad. Each lane takes two words a frame, the frame's mix feeding the
// next.
void addPlayFrame(GameKey &game) {
    constexpr uint64_t k0 = 0xa0761d6478bd642f, k1 = 0xe7037ed1a0b428db, k2 = 0x8ebc6af09c88c6e3,
                       k3 = 0x589965cc75374cc3;
    game.playFrames++;
    uint64_t rocks = pair(int32_t(fallingRocks.size()), int32_t(landedRocks.size()));
    for (const Rock &rock : fallingRocks)
        rocks = mix(rocks ^ pair(rock.x, rock.y), uint64_t(uint32_t(rock.falling)) ^ k2);
    const uint64_t slow = mix(pair(exitDoor.x, exitDoor.y) ^ k2, pair(score, lives) ^ k3);
    game.lanes[0] =
        mix(pair(hero.x, hero.y) ^ k0, pair(hero.jumpTicks, hero.frame) ^ game.lanes[0]);
    game.lanes[1] = mix(rocks ^ slow ^ k1, pair(level, int32_t(rockKind)) ^ game.lanes[1]);
}

// SHA-256 of the lanes and the frames of play up to the game's end (the frame the last life
// went on, a frame of play too), in 64 hex digits.
std::string endKey(GameKey &game) {
    game.playing = false;
    char line[96];
    std::snprintf(line, sizeof line, "game key 2 play frames %lld lanes %016llx %016llx\n",
                  static_cast<long long>(game.playFrames),
                  static_cast<unsigned long long>(game.lanes[0]),
                  static_cast<unsigned long long>(game.lanes[1]));
    Sha256 hash;
    sha256Add(hash, line);
    return sha256Hex(hash);
}

// Counts one frame in or out of play.
void countOutside(OutsidePlay &outside, int64_t &stretch, ScreenState ran) {
    if (screenIsPlay[ran]) {
        stretch = 0;
        return;
    }
    outside.total++;
    outside.longest = std::max(outside.longest, ++stretch);
}

} // namespace

Check checkRecording(std::string_view file, std::string_view text, std::string_view gameVersion,
                     int64_t maxFrames) {
    Check check;
    check.file = file;
    Recording recording;
    int64_t badLine = 0;
    std::string problem;
    const bool read = parseRecording(text, recording, badLine, problem);
    check.headerRead = recording.format > 0;
    check.format = recording.format;
    check.seed = recording.seed;
    check.version = recording.gameVersion;
    if (!read) {
        check.why = std::to_string(badLine) + ": " + problem;
        return check;
    }
    if (maxFrames > 0 && recording.frames > maxFrames) {
        check.verdict = Verdict::TooLong;
        check.why = std::to_string(recording.frames) + " frames, over the " +
                    std::to_string(maxFrames) + " allowed";
        return check;
    }

    // As the game's replay runs, from the state a fresh process has and controls that hold
    // nothing: the frames the recording counts, unless EXIT ends the game first. The rules
    // note the games they start and end; a game started again before its end (SELECT on
    // the pause screen, then PLAY) starts its key afresh.
    startFresh(recording.seed);
    openControls();
    Replay replay;
    replay.text = text;
    replay.recording = recording;
    int64_t stretch = 0;
    GameKey game;
    while (!quitRequested && giveNextFrame(replay)) {
        const ScreenState ran = updateFrame();
        countOutside(check.outside, stretch, ran);
        if (lastGameStart.frame == frameNumber)
            startKey(game, lastGameStart);
        else if (game.playing && ran == Play && screenState != Pause) // not the frame START paused
            addPlayFrame(game);
        if (lastGameEnd.frame == frameNumber && game.playing)
            check.games.push_back({lastGameEnd, game.start, endKey(game)});
    }
    check.end = finalStateAt(replay.given);
    if (!recording.closed) {
        check.verdict = Verdict::CutShort;
        return check;
    }
    std::string difference = describeDifference(check.end, recording.end);
    check.verdict = difference.empty() ? Verdict::Matches : Verdict::Differs;
    if (!difference.empty())
        check.why = versionNote(recording.gameVersion, gameVersion) + difference;
    return check;
}
