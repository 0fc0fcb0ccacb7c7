#include "shell/frame.h"

#include "play/play.h"
#include "screens/screens.h"

ScreenState updateFrame() {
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
    return running;
}
