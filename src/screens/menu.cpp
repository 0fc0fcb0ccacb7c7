#include "platform/controls.h"
#include "screens/screens.h"

int32_t menuStarted = 0;
int32_t menuChoice = 0;
int32_t menuBigRockX = 0;
int32_t menuBigRockY = 0;
std::vector<Rock> menuRocks;

// Placeholder until the menu lands.
void runMenu() {
    drainEvents();
}
