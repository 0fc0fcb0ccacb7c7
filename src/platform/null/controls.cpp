// The controls with no device behind them, for a program that only replays: the game takes
// exactly the recorded input, as a replay on the real controls does.
#include "platform/controls.h"

#include <algorithm>
#include <iterator>

namespace {

std::vector<TakenInput> recordedInput; // the current frame's recorded input
size_t nextRecorded = 0;               // index in recordedInput of the next item to give
bool recordedHeld[buttonCount];        // held buttons as the recorded input has them

} // namespace

int nextButtonDown() {
    while (nextRecorded < recordedInput.size()) {
        const TakenInput input = recordedInput[nextRecorded++];
        if (input.button >= buttonCount) continue;
        if (input.kind == InputKind::Press) return input.button;
        recordedHeld[input.button] = input.kind == InputKind::Held;
    }
    return -1;
}

void drainEvents() {
    while (nextButtonDown() >= 0) {
    }
}

bool buttonHeld(int button) {
    return button >= 0 && button < buttonCount && recordedHeld[button];
}

bool closeRequested() {
    return false;
}

// Nothing is held at the start of a replay.
bool openControls() {
    std::fill(std::begin(recordedHeld), std::end(recordedHeld), false);
    recordedInput.clear();
    nextRecorded = 0;
    return true;
}

void giveRecordedInput(std::vector<TakenInput> frameInput) {
    recordedInput = std::move(frameInput);
    nextRecorded = 0;
}
