// The console's menu program, SKYSCREE_MENU_PROGRAM started from SKYSCREE_MENU_DIR with its
// own path as its only argument, in place of the game's process.
#include "platform/handover.h"

#include <cstdio>
#include <unistd.h>

int handOverToConsoleMenu() {
    // What the game printed would go with its process image.
    std::fflush(nullptr);
    // A folder that cannot be entered is no reason not to try the program itself.
    [[maybe_unused]] int changed = chdir(SKYSCREE_MENU_DIR);
    execl(SKYSCREE_MENU_PROGRAM, SKYSCREE_MENU_PROGRAM, static_cast<char *>(nullptr));
    return 1;
}
