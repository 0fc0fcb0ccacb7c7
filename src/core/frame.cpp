#include "core/frame.h"

#include "play/play.h"
#include "screens/screens.h"

ScreenState updateFrame() {
    frameNumber++;
    const ScreenState running = screenState;
    switch (running) {
    case Intro:
        updateIntro();
        break;
    case Menu:
        updateMenu();
        break;
    case Play:
        updatePlay();
        break;
    case Pause:
        updatePause();
        break;
    }
    // The menu goes on with its decorative rocks after PLAY: a game's play begins from the
    // state the whole frame left.
    if (lastGameStart.frame == frameNumber) lastGameStart.checksum = currentChecksum();
    return running;
}
