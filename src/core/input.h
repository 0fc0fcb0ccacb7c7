// The input words of the game, the recording and the checker: the console's buttons that have
// a role, and what the game takes from them. No SDL: the controls (platform/controls.h) give
// them, a recording writes them down and a replay hands them back.
#pragma once

#include <cstdint>

// Button indices of joystick 0 that have a role in the game.
enum Button : int {
    ButtonUp = 0,
    ButtonLeft = 2,
    ButtonDown = 4,
    ButtonRight = 6,
    ButtonStart = 8,
    ButtonSelect = 9,
    ButtonActionFirst = 12, // 12 to 15: the four action buttons, all alike
    ButtonActionLast = 15,
    ButtonVolumeUp = 16,
    ButtonVolumeDown = 17,
};

inline constexpr int buttonCount = 19; // joystick 0's buttons, 0 to 18

inline bool isActionButton(int button) {
    return button >= ButtonActionFirst && button <= ButtonActionLast;
}

// One thing the game took from the controls: a button became held, one was let go, or a
// press of one was taken.
enum class InputKind : uint8_t { Held, Released, Press };

struct TakenInput {
    InputKind kind;
    uint8_t button; // 0 to buttonCount - 1
};
