// The desktop's keyboard and pad standing in for the console's buttons, and its window.
#include "core/state.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "play/play.h"
#include "shell/shell.h"
#include "support.h"

TEST_F(GameTest, KeysPressTheirButtons) {
    // Each key with the console button it stands for. Several keys may share a button, as Return
    // and Escape do with 8.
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
        // Taking the press from the queue is what makes the button count as held, so this comes
        // before the buttonHeld check.
        EXPECT_EQ(nextButtonDown(), button);
        EXPECT_TRUE(buttonHeld(button));
        pushKey(key, false);
        // A release is not a press to return; draining takes it in, so the next key, perhaps on
        // the same button, starts with nothing held.
        drainEvents();
        EXPECT_FALSE(buttonHeld(button));
    }
}

// A button's held state changes when its event is taken from the queue, not when the event is
// pushed.
TEST_F(GameTest, HeldStateFollowsTheEventsTaken) {
    pushKey(SDLK_a, true); // no role: skipped over
    pushButton(6, true);
    pushKey(SDLK_RETURN, true);
    EXPECT_EQ(nextButtonDown(), 6);
    EXPECT_FALSE(buttonHeld(8)); // still in the queue
    EXPECT_EQ(nextButtonDown(), 8);
    // An empty queue gives -1 and leaves the held buttons as they are.
    EXPECT_EQ(nextButtonDown(), -1);
    EXPECT_TRUE(buttonHeld(6));

    // Two keys on one button: it stays held until both are up.
    pushKey(SDLK_ESCAPE, true);
    // Button 8 now has Escape down and Return up, so one key still holds it.
    pushKey(SDLK_RETURN, false);
    drainEvents();
    EXPECT_TRUE(buttonHeld(8));
    pushKey(SDLK_ESCAPE, false);
    pushButton(6, false);
    drainEvents();
    EXPECT_FALSE(buttonHeld(8));
    EXPECT_FALSE(buttonHeld(6));
    // Numbers just outside 0 to buttonCount - 1 must answer false.
    EXPECT_FALSE(buttonHeld(-1));
    EXPECT_FALSE(buttonHeld(buttonCount));
}

// The desktop's pad, in the standard layout the SDL library is asked to present.
TEST_F(GameTest, PadButtonsPressTheConsoleButtonsOfTheirRole) {
    // pad is the button number on the pad, button the console button expected from it, or -1 when
    // the pad button has no role.
    struct Case {
        const char *name;
        int pad, button;
    };
    const Case cases[] = {
        {"d-pad up", 11, 0}, {"d-pad down", 12, 4}, {"d-pad left", 13, 2},  {"d-pad right", 14, 6},
        {"A", 0, 12},        {"B", 1, 13},          {"X", 2, 14},           {"Y", 3, 15},
        {"Start", 6, 8},     {"Back", 4, 9},        {"RB", 10, 16},         {"LB", 9, 17},
        {"Guide", 5, -1},    {"left stick", 7, -1}, {"right stick", 8, -1}, {"beyond", 40, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pushPadButton(c.pad, true);
        EXPECT_EQ(nextButtonDown(), c.button);
        // Checks every console button, so a press that also set a second one would fail. For -1 no
        // b matches, and nothing may be held.
        for (int b = 0; b < buttonCount; b++) EXPECT_EQ(buttonHeld(b), b == c.button) << b;
        pushPadButton(c.pad, false);
        EXPECT_EQ(nextButtonDown(), -1);
        EXPECT_FALSE(buttonHeld(c.button));
        // The way back from console button to pad button is only defined for a pad button that has
        // a role.
        if (c.button >= 0) {
            EXPECT_EQ(padButtonOf(c.button), c.pad);
        }
    }
    // Console buttons that no pad button stands for; with the twelve in the table they make up 0
    // to 18.
    for (int button : {1, 3, 5, 7, 10, 11, 18}) EXPECT_EQ(padButtonOf(button), -1) << button;
}

TEST_F(GameTest, LeftStickPastItsDeadZoneWorksTheDpad) {
    // Each move follows the one before it: a push presses once, on leaving the dead zone.
    struct Move {
        const char *what;
        int axis, value;
        // Kept apart from heldAfter because a stick pushed further still holds its button but must
        // not press it again.
        int pressed;   // button that goes down, -1 none
        int heldAfter; // d-pad button held afterwards, -1 none
    };
    // The dead zone is a third of the range: 32768 / 3 is 10922.67, so 10922 is still inside and
    // 10923 is out. The order matters, as each row starts from the stick position the row before
    // left.
    const Move moves[] = {
        {"a third to the right: still dead", 0, 10922, -1, -1},
        {"just past a third", 0, 10923, ButtonRight, ButtonRight},
        {"further right", 0, 32767, -1, ButtonRight},
        {"straight over to the left", 0, -32768, ButtonLeft, ButtonLeft},
        {"back within the dead zone", 0, -10922, -1, -1},
        {"up", 1, -20000, ButtonUp, ButtonUp},
        {"centred", 1, 0, -1, -1},
        {"down", 1, 20000, ButtonDown, ButtonDown},
        {"centred again", 1, 300, -1, -1},
        {"the right stick", 2, 32767, -1, -1},
        {"a trigger", 4, 32767, -1, -1},
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(m.what);
        pushStick(m.axis, m.value);
        // In the swing from full right to full left no centred event comes between, so one event
        // has to release right and press left.
        EXPECT_EQ(nextButtonDown(), m.pressed);
        for (int b : {ButtonUp, ButtonDown, ButtonLeft, ButtonRight})
            EXPECT_EQ(buttonHeld(b), b == m.heldAfter) << b;
    }
}

TEST_F(GameTest, KeyboardAndPadHoldAButtonTogether) {
    // Three sources now hold the same button: the arrow key, pad button 14 and the stick well past
    // its dead zone.
    pushKey(SDLK_RIGHT, true);
    pushPadButton(14, true);
    pushStick(0, 30000);
    drainEvents();
    const std::pair<const char *, void (*)()> releases[] = {
        {"key", [] { pushKey(SDLK_RIGHT, false); }},
        {"d-pad", [] { pushPadButton(14, false); }},
        {"stick", [] { pushStick(0, 0); }},
    };
    for (auto [what, release] : releases) {
        SCOPED_TRACE(what);
        // Checked before each release, so the second and third passes show that the sources still
        // down keep the button held.
        EXPECT_TRUE(buttonHeld(ButtonRight));
        release();
        drainEvents();
    }
    EXPECT_FALSE(buttonHeld(ButtonRight));
}

TEST_F(GameTest, ThePadAlonePlaysPausesLeavesAndEndsTheGame) {
    // Press and release get a frame each, so the next tap of the same button is a new press and
    // not one still held.
    auto tap = [](int pad) {
        pushPadButton(pad, true);
        runFrame();
        pushPadButton(pad, false);
        runFrame();
    };
    tap(0); // A on the title
    ASSERT_EQ(screenState, Menu);
    tap(0); // A on PLAY
    ASSERT_EQ(screenState, Play);
    const int32_t startX = hero.x;
    // The stick is pushed once and stays over for five frames, so the hero's walk has to come from
    // the held state, not from new presses.
    pushStick(0, -32768);
    for (int i = 0; i < 5; i++) runFrame();
    pushStick(0, 0);
    EXPECT_LT(hero.x, startX);
    tap(6); // Start
    ASSERT_EQ(screenState, Pause);
    tap(6);
    ASSERT_EQ(screenState, Play);
    // Paused a second time because Back is tried from the pause screen, where it leads to the
    // menu.
    tap(6);
    ASSERT_EQ(screenState, Pause);
    tap(4); // Back
    ASSERT_EQ(screenState, Menu);
    pushStick(1, 32767); // the stick down, onto EXIT
    runFrame();
    // Centred before the tap so that the stick no longer holds down; the frames of the tap take
    // this event in.
    pushStick(1, 0);
    tap(1); // B
    EXPECT_EQ(quitRequested, 1);
}

// Closing the window ends the main loop; on the console the event would be discarded.
TEST_F(GameTest, ClosingTheWindowIsSeenOnEveryScreen) {
    for (ScreenState state : {Intro, Menu, Play, Pause}) {
        SCOPED_TRACE(state);
        // The pass before left closeRequested true; opening the controls again has to clear it, as
        // the next check shows.
        ASSERT_TRUE(openControls());
        EXPECT_FALSE(closeRequested());
        // These two screens work on a level, so one is set up before its handler runs.
        if (state == Play || state == Pause) startLevel();
        screenState = state;
        pushQuit();
        runFrame();
        EXPECT_TRUE(closeRequested());
        // A close request is kept apart from the menu's EXIT: it changes neither the screen nor
        // quitRequested.
        EXPECT_EQ(screenState, state);
        EXPECT_EQ(quitRequested, 0);
    }
}

TEST_F(GameTest, F11AndAltEnterSwitchFullScreenAndPressNothing) {
    ASSERT_EQ(screen->flags & SDL_FULLSCREEN, 0u);
    SDL_Surface *const before = screen;
    // The modifier also picks the key: KMOD_NONE stands for F11, either Alt for Enter. With four
    // switches the window goes full, back, full and back, and so ends as it began.
    const std::pair<const char *, SDLMod> keys[] = {{"F11", KMOD_NONE},
                                                    {"Alt+Enter", KMOD_LALT},
                                                    {"F11 back", KMOD_NONE},
                                                    {"Right Alt+Enter", KMOD_RALT}};
    bool full = false;
    for (auto [what, mod] : keys) {
        SCOPED_TRACE(what);
        const SDLKey key = mod == KMOD_NONE ? SDLK_F11 : SDLK_RETURN;
        pushKey(key, true, mod);
        // This call takes the key event and thereby makes the switch, so the flags are read only
        // after it.
        EXPECT_EQ(nextButtonDown(), -1);
        // Enter is otherwise a START key; with Alt it must not leave START held either.
        EXPECT_FALSE(buttonHeld(ButtonStart));
        full = !full;
        EXPECT_EQ((screen->flags & SDL_FULLSCREEN) != 0, full);
        EXPECT_EQ(SDL_GetVideoSurface(), before); // the game keeps drawing where it did
        pushKey(key, false, mod);
        drainEvents();
    }
    // Also shows that the Alt presses before it left nothing behind: Enter presses START and the
    // window stays as it is.
    pushKey(SDLK_RETURN, true); // Enter alone is still START
    EXPECT_EQ(nextButtonDown(), ButtonStart);
    EXPECT_EQ(screen->flags & SDL_FULLSCREEN, 0u);
}
