// Leaving the game: on the console its own menu program takes over the process.
#pragma once

// Hands the process over to the console's menu program, once the game has shut down.
// Returns only when there is nothing to hand over to, with the exit status to end with:
// 1 when the console menu could not be executed, 0 on a desktop, which has none.
int handOverToConsoleMenu();
