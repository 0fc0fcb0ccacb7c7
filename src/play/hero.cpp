#include "platform/controls.h"
#include "play/play.h"

// Placeholder until play lands.
void runPlay() {
    drainEvents();
}
