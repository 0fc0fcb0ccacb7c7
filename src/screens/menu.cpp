#include "platform/controls.h"
#include "screens/screens.h"

// Placeholder until the menu lands.
void runMenu() {
    drainEvents();
}
