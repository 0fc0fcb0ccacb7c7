#include "core/state.h"
#include "platform/controls.h"
#include "screens/screens.h"

void updateIntro() {
    // Only a fresh press counts: a button held from before sends no button-down.
    for (int button; (button = nextButtonDown()) >= 0;)
        if (isActionButton(button)) screenState = Menu;
}
