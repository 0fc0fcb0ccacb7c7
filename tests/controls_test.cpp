// The desktop's keyboard standing in for the console's buttons.
#include "platform/controls.h"
#include "support.h"

TEST_F(GameTest, KeysPressTheirButtons) {
    const std::pair<SDLKey, int> keys[] = {
        {SDLK_UP, 0},        {SDLK_DOWN, 4},    {SDLK_LEFT, 2},      {SDLK_RIGHT, 6},
        {SDLK_RETURN, 8},    {SDLK_ESCAPE, 8},  {SDLK_BACKSPACE, 9}, {SDLK_RSHIFT, 9},
        {SDLK_SPACE, 12},    {SDLK_z, 13},      {SDLK_x, 14},        {SDLK_c, 15},
        {SDLK_PLUS, 16},     {SDLK_EQUALS, 16}, {SDLK_KP_PLUS, 16},  {SDLK_MINUS, 17},
        {SDLK_KP_MINUS, 17},
    };
    for (auto [key, button] : keys) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        pushKey(key, true);
        EXPECT_EQ(nextButtonDown(), button);
        EXPECT_TRUE(buttonHeld(button));
        pushKey(key, false);
        drainEvents();
        EXPECT_FALSE(buttonHeld(button));
    }
}

TEST_F(GameTest, HeldStateFollowsTheEventsTaken) {
    pushKey(SDLK_a, true); // no role: skipped over
    pushButton(6, true);
    pushKey(SDLK_RETURN, true);
    EXPECT_EQ(nextButtonDown(), 6);
    EXPECT_FALSE(buttonHeld(8)); // still in the queue
    EXPECT_EQ(nextButtonDown(), 8);
    EXPECT_EQ(nextButtonDown(), -1);
    EXPECT_TRUE(buttonHeld(6));

    // Two keys on one button: it stays held until both are up.
    pushKey(SDLK_ESCAPE, true);
    pushKey(SDLK_RETURN, false);
    drainEvents();
    EXPECT_TRUE(buttonHeld(8));
    pushKey(SDLK_ESCAPE, false);
    pushButton(6, false);
    drainEvents();
    EXPECT_FALSE(buttonHeld(8));
    EXPECT_FALSE(buttonHeld(6));
    EXPECT_FALSE(buttonHeld(-1));
    EXPECT_FALSE(buttonHeld(buttonCount));
}
