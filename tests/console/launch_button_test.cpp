// The console's controls with a button still held from the launcher. SDL 1.2 offers no
// joystick on its dummy driver, so joystick 0 is SDL2's virtual joystick, attached through
// the SDL2 library that sdl12-compat runs on; button events go through SDL 1.2's queue.
#include "platform/controls.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// The few SDL2 calls that make and drive a virtual joystick.
struct Sdl2 {
    int (*initSubSystem)(Uint32);
    int (*attachVirtual)(int type, int axes, int buttons, int hats);
    void *(*open)(int index);
    int (*setButton)(void *joystick, int button, Uint8 value);
    void (*close)(void *joystick);
    int (*detachVirtual)(int index);
    void (*quitSubSystem)(Uint32);
};

Sdl2 sdl2() {
    void *library = dlopen("libSDL2-2.0.so.0", RTLD_NOW);
    if (!library) return {};
    auto find = [&](const char *name) { return dlsym(library, name); };
    return {reinterpret_cast<int (*)(Uint32)>(find("SDL_InitSubSystem")),
            reinterpret_cast<int (*)(int, int, int, int)>(find("SDL_JoystickAttachVirtual")),
            reinterpret_cast<void *(*)(int)>(find("SDL_JoystickOpen")),
            reinterpret_cast<int (*)(void *, int, Uint8)>(find("SDL_JoystickSetVirtualButton")),
            reinterpret_cast<void (*)(void *)>(find("SDL_JoystickClose")),
            reinterpret_cast<int (*)(int)>(find("SDL_JoystickDetachVirtual")),
            reinterpret_cast<void (*)(Uint32)>(find("SDL_QuitSubSystem"))};
}

constexpr Uint32 sdl2InitJoystick = 0x200;

void push(int button, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.button = Uint8(button);
    event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

// SDL 1.2 started headless with a 19-button joystick 0 whose listed buttons are held
// before the controls are opened, as the launcher leaves them.
class LaunchButton : public testing::Test {
  protected:
    void *pad = nullptr;
    int index = -1;

    void start(std::initializer_list<int> heldAtLaunch) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The dummy display never has the focus, without which SDL2 drops joystick presses.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        Sdl2 two = sdl2();
        ASSERT_TRUE(two.initSubSystem && two.attachVirtual && two.open && two.setButton &&
                    two.close && two.detachVirtual && two.quitSubSystem);
        ASSERT_EQ(two.initSubSystem(sdl2InitJoystick), 0);
        index = two.attachVirtual(0, 2, buttonCount, 0);
        ASSERT_GE(index, 0);
        pad = two.open(index);
        ASSERT_NE(pad, nullptr);
        for (int button : heldAtLaunch) two.setButton(pad, button, 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(320, 240, 16, 0), nullptr);
        ASSERT_TRUE(openControls()) << SDL_GetError();
        drainEvents(); // whatever the joystick reported while it was being opened
    }

    // Changes the pad's state as the hardware would, which also queues the button's event.
    void setPad(int button, bool down) {
        sdl2().setButton(pad, button, down);
        SDL_JoystickUpdate();
    }

    // The next test starts from no joystick at all.
    void TearDown() override {
        closeControls();
        Sdl2 two = sdl2();
        if (pad) two.close(pad);
        if (index >= 0) two.detachVirtual(index);
        if (two.quitSubSystem) two.quitSubSystem(sdl2InitJoystick);
        SDL_Quit();
    }
};

TEST_F(LaunchButton, IsIgnoredUntilReleasedOnce) {
    start({12});
    EXPECT_FALSE(buttonHeld(12)); // held, but the launcher's: no jump
    push(12, true);               // a press the launcher's button sends late
    setPad(8, true);              // other buttons work at once
    EXPECT_EQ(nextButtonDown(), 8);
    EXPECT_EQ(nextButtonDown(), -1);

    setPad(12, false);
    drainEvents();
    setPad(12, true);
    EXPECT_EQ(nextButtonDown(), 12);
    EXPECT_TRUE(buttonHeld(12));
}

TEST_F(LaunchButton, OnlyTheButtonsHeldAtOpenAreIgnored) {
    start({8, 13});
    EXPECT_TRUE(!buttonHeld(8) && !buttonHeld(13));
    for (int button = 0; button < buttonCount; button++) push(button, true);
    for (int button = 0; button < buttonCount; button++) {
        if (button == 8 || button == 13) continue;
        EXPECT_EQ(nextButtonDown(), button);
    }
    EXPECT_EQ(nextButtonDown(), -1);

    setPad(13, false); // released: 13 is the player's now, 8 still the launcher's
    setPad(13, true);
    push(8, true);
    EXPECT_EQ(nextButtonDown(), 13);
    EXPECT_EQ(nextButtonDown(), -1);
    EXPECT_TRUE(buttonHeld(13));
    EXPECT_FALSE(buttonHeld(8));
}

TEST_F(LaunchButton, NothingHeldAtOpenIgnoresNothing) {
    start({});
    setPad(12, true);
    EXPECT_EQ(nextButtonDown(), 12);
    EXPECT_TRUE(buttonHeld(12));
}

// A restart opens the controls anew: what is held then is judged again.
TEST_F(LaunchButton, ReopeningJudgesTheHeldButtonsAgain) {
    start({12});
    setPad(12, false);
    setPad(9, true);
    drainEvents();
    closeControls();
    ASSERT_TRUE(openControls());
    drainEvents();
    push(12, true);
    push(9, true);
    EXPECT_EQ(nextButtonDown(), 12);
    EXPECT_EQ(nextButtonDown(), -1);
    EXPECT_FALSE(buttonHeld(9));
}

// The console's controls on the same virtual joystick, for what is not a button.
using ConsoleControls = LaunchButton;

// An SDL that catches SIGINT and SIGTERM itself turns them into quit events: on the console
// one ends the game as EXIT does, rather than being thrown away.
TEST_F(ConsoleControls, AQuitEventEndsTheGame) {
    start({});
    EXPECT_FALSE(closeRequested());
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(nextButtonDown(), -1);
    EXPECT_TRUE(closeRequested());
}

} // namespace
