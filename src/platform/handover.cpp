#include "platform/handover.h"

#include <cstdio>
#include <unistd.h>

void execMenuProgram(const char *dir, const char *program) {
    // What the game printed would go with its process image.
    std::fflush(nullptr);
    // A folder that cannot be entered is no reason not to try the program itself.
    [[maybe_unused]] int changed = chdir(dir);
    execl(program, program, static_cast<char *>(nullptr));
}

int handOverToConsoleMenu() {
#if SKYSCREE_CONSOLE
    execMenuProgram(SKYSCREE_MENU_DIR, SKYSCREE_MENU_PROGRAM);
    return 1;
#else
    return 0;
#endif
}
