#include "verify/check.h"

#include "core/frame.h"
#include "core/replay.h"
#include "core/state.h"
#include "platform/controls.h"
#include "verify/sha256.h"

#include <algorithm>
#include <cstdio>

namespace {

// The game being played, its key summed up as its input comes.
struct GameKey {
    bool playing = false;
    int64_t start = 0; // the frame the menu started it on
    Sha256 hash;
};

void startKey(GameKey &game, const GameStart &start, uint32_t seed) {
    game = GameKey{true, start.frame, {}};
    char line[80];
    std::snprintf(line, sizeof line, "game seed %u state %016llx held", unsigned(seed),
                  static_cast<unsigned long long>(start.checksum));
    std::string text = line;
    for (int button = 0; button < buttonCount; button++)
        if (buttonHeld(button)) text += " " + std::to_string(button);
    sha256Add(game.hash, text + "\n");
}

void addKeyInput(GameKey &game, int64_t frame, const std::vector<TakenInput> &input) {
    for (const TakenInput &item : input)
        sha256Add(game.hash, std::to_string(frame - game.start) + " " + inputSigns[int(item.kind)] +
                                 std::to_string(item.button) + "\n");
}

std::string endKey(GameKey &game, int64_t frame) {
    game.playing = false;
    sha256Add(game.hash, "end " + std::to_string(frame - game.start) + "\n");
    return sha256Hex(game.hash);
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
            startKey(game, lastGameStart, recording.seed);
        else if (game.playing)
            addKeyInput(game, frameNumber, replay.input);
        if (lastGameEnd.frame == frameNumber && game.playing)
            check.games.push_back({lastGameEnd, game.start, endKey(game, frameNumber)});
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
