#include "media/text.h"
#include "platform/controls.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "shell/state.h"

void runIntro() {
    // Only a fresh press counts: a button held from before sends no button-down.
    for (int button; (button = nextButtonDown()) >= 0;)
        if (isActionButton(button)) screenState = Menu;
    drawText(screen, "Quennick presents", 110, 90, 255, 255, 255);
    drawText(screen, "SKYSCREE", 130, 110, 255, 255, 255);
}
