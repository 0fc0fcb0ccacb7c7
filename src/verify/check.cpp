#include "verify/check.h"

#include "platform/controls.h"
#include "play/sound.h"
#include "screens/screens.h"
#include "shell/frame.h"
#include "shell/state.h"

Check checkRecording(std::string_view file, std::string_view text, std::string_view gameVersion) {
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

    // As the game's replay runs, from the state a fresh process has and controls that hold
    // nothing: the frames the recording counts, unless EXIT ends the game first; a game over
    // is seen on the frame that took the last life.
    startFresh(recording.seed);
    openControls();
    InputCursor cursor;
    std::vector<TakenInput> input;
    int64_t frames = 0;
    while (frames < recording.frames && !quitRequested) {
        input.clear();
        takeFrameInput(text, recording, cursor, frames + 1, input);
        giveRecordedInput(input);
        const int32_t livesBefore = lives;
        updateFrame();
        frames++;
        if (livesBefore > 0 && lives == 0) check.games.push_back({frames, score, level});
    }
    check.end = finalStateAt(frames);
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
