/*
 * Steps a replay one frame forward and hands that frame's items, possibly none, to the controls.
 */
#include "core/replay.h"

#include "platform/controls.h"

bool giveNextFrame(Replay &replay) {
    if (replay.given >= replay.recording.frames) return false;
    replay.input.clear();
    replay.given++;
    takeFrameInput(replay.text, replay.recording, replay.cursor, replay.given, replay.input);
    giveRecordedInput(replay.input);
    return true;
}
