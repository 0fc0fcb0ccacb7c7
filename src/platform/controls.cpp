// The controls kept once for every build: what the game took, for the recorder, and a
// replay's input in place of the player's. Which buttons the events press and hold is the
// build's device's (device.h).
#include "platform/controls.h"

#include "platform/device.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

bool quitTaken = false;        // a quit event was taken
bool heldNoted[buttonCount];   // held buttons as last noted
std::vector<TakenInput> taken; // what the game took since it was last collected

bool replaying = false;                // a replay gives the input, not the player
std::vector<TakenInput> recordedInput; // the current frame's recorded input
size_t nextRecorded = 0;               // index in recordedInput of the next item to give
bool recordedHeld[buttonCount];        // held buttons as the recorded input has them

// Notes what taking one event did: the held buttons that changed and the button it
// pressed (-1 none).
void noteTaken(int pressed) {
    for (int button = 0; button < buttonCount; button++) {
        bool now = deviceHeld(button);
        if (now != heldNoted[button])
            taken.push_back({now ? InputKind::Held : InputKind::Released, uint8_t(button)});
        heldNoted[button] = now;
    }
    // Presses of buttons beyond the 19 have no role in the game and are left out.
    if (pressed >= 0 && pressed < buttonCount)
        taken.push_back({InputKind::Press, uint8_t(pressed)});
}

int nextRecordedButtonDown() {
    while (nextRecorded < recordedInput.size()) {
        const TakenInput input = recordedInput[nextRecorded++];
        if (input.button >= buttonCount) continue;
        if (input.kind == InputKind::Press) return input.button;
        recordedHeld[input.button] = input.kind == InputKind::Held;
    }
    return -1;
}

// During a replay the real events only keep the window alive; closing it stops the replay.
void drainRealEvents() {
    int pressed;
    while (takeDeviceEvent(pressed)) {
    }
}

} // namespace

void noteQuit() {
    quitTaken = true;
}

bool openControls() {
    quitTaken = false;
    std::fill(std::begin(heldNoted), std::end(heldNoted), false);
    taken.clear();
    // A replay's first frame is given before the controls open: it stays, and nothing
    // recorded is held yet.
    std::fill(std::begin(recordedHeld), std::end(recordedHeld), false);
    return openDevice();
}

bool closeRequested() {
    return quitTaken;
}

int nextButtonDown() {
    if (replaying) {
        drainRealEvents();
        return nextRecordedButtonDown();
    }
    int button;
    while (takeDeviceEvent(button)) {
        noteTaken(button);
        if (button >= 0) return button;
    }
    noteTaken(-1); // the last look at the queue may have changed what is held
    return -1;
}

void drainEvents() {
    if (replaying) {
        drainRealEvents();
        while (nextRecordedButtonDown() >= 0) {
        }
        return;
    }
    int button;
    while (takeDeviceEvent(button)) noteTaken(-1);
    noteTaken(-1); // as in nextButtonDown
}

bool buttonHeld(int button) {
    if (button < 0 || button >= buttonCount) return false;
    return replaying ? recordedHeld[button] : deviceHeld(button);
}

std::vector<TakenInput> collectTakenInput() {
    std::vector<TakenInput> collected;
    collected.swap(taken);
    return collected;
}

void giveRecordedInput(std::vector<TakenInput> frameInput) {
    replaying = true;
    recordedInput = std::move(frameInput);
    nextRecorded = 0;
}

void takeLiveInput() {
    replaying = false;
    recordedInput.clear();
    nextRecorded = 0;
    // What the game last saw held is the recording's: the next look at the device notes
    // every button that differs from it.
    std::copy(std::begin(recordedHeld), std::end(recordedHeld), std::begin(heldNoted));
}

bool playerPressWaiting() {
    // The events before the press are taken as a frame takes them, so that the queue never
    // fills up while the game waits; what they change of the held buttons is noted for the
    // next frame's input.
    for (;;) {
        switch (nextWaiting()) {
        case Waiting::Nothing:
            return false;
        case Waiting::Press:
            return true;
        case Waiting::Other:
            int pressed;
            takeDeviceEvent(pressed);
            noteTaken(-1);
            break;
        }
    }
}
