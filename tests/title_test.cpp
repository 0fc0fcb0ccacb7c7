// The title screen: two lines of white text until an action button goes down.
#include "core/state.h"
#include "platform/controls.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "support.h"

namespace {

const Rgb white = {255, 255, 255};

// Looks for white in the band of each text line and for none in the top 85 rows, so a screen with
// white text higher up does not pass as the title.
bool titleShown() {
    return regionHas(110, 90, 110, 15, white) && regionHas(130, 110, 70, 15, white) &&
           !regionHas(0, 0, 320, 85, white);
}

} // namespace

TEST_F(GameTest, TitleLeavesOnlyOnAFreshActionButtonPress) {
    struct Case {
        const char *what;
        void (*input)();
        // The screen expected after a single frame.
        ScreenState after;
    };
    const Case cases[] = {
        {"nothing", [] {}, Intro},
        {"every button without a title role",
         [] {
             for (int b = 0; b < buttonCount; b++)
                 if (!isActionButton(b)) pushButton(b, true);
         },
         Intro},
        {"an action button released", [] { pushButton(13, false); }, Intro},
        {"a quit request",
         [] {
             SDL_Event quit = {};
             quit.type = SDL_QUIT;
             SDL_PushEvent(&quit);
         },
         Intro},
        {"button 12", [] { pushButton(12, true); }, Menu},
        {"button 15", [] { pushButton(15, true); }, Menu},
        {"three presses and a release",
         [] {
             // The first press is enough to leave; the events queued behind it must not carry the
             // game past the menu in the same frame.
             pushButton(14, true);
             pushButton(14, false);
             pushButton(13, true);
             pushButton(12, true);
         },
         Menu},
        {"Space on the keyboard", [] { pushKey(SDLK_SPACE, true); }, Menu},
    };
    // The cases share one started game: only screenState is set back, and buttons that a case
    // leaves down are not released before the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        screenState = Intro;
        c.input();
        runFrame();
        EXPECT_EQ(screenState, c.after);
        EXPECT_TRUE(titleShown()); // the frame of the press still shows the title
        SDL_Event left;
        EXPECT_EQ(SDL_PollEvent(&left), 0); // the whole queue was taken
    }
}

TEST_F(GameTest, AButtonHeldFromBeforeDoesNotLeaveTheTitle) {
    pushButton(12, true);
    drainEvents(); // taken before the title was shown
    // Shows that the press did register; otherwise the title would stay for want of input and the
    // test would prove nothing.
    ASSERT_TRUE(buttonHeld(12));
    // More than one frame is run, so that a held button taken for a press in a later frame is
    // caught too.
    for (int frame = 0; frame < 3; frame++) runFrame();
    EXPECT_EQ(screenState, Intro);
}
