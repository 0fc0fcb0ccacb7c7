#include "core/state.h"
#include "platform/controls.h"
#include "play/play.h"
#include "screens/screens.h"

namespace {

// SELECT is looked at first and disarms START, so it wins when both are held.
void readPauseButtons() {
    drainEvents();
    if (!buttonHeld(ButtonStart)) pauseStartArmed = 1;
    if (buttonHeld(ButtonSelect)) {
        screenState = Menu;
        pauseStartArmed = 0;
    }
    if (buttonHeld(ButtonStart) && pauseStartArmed) {
        screenState = Play;
        pauseStartArmed = 0;
    }
}

} // namespace

// The field is frozen, but it is still shown, so its explosions play out.
void updatePause() {
    readPauseButtons();
    ageExplosions();
}
