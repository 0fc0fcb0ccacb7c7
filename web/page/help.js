// The help line: how to play, for the controls in use, in #status until the first game
// starts, then again at the help key or after a while on the title or the menu.
import { game } from "./state.js";
import { screens } from "./game-constants.js";

const status = document.getElementById("status");
let helpWanted = true;
const helpAgainMs = 10000;
let helpTimer = 0;

// How to play, for the controls in use: touch controls or the keyboard.
export function helpLine() {
  return document.body.classList.contains("touch")
    ? "Press A to start. The arrows move, A jumps, START pauses, SELECT leaves a paused game. " +
      "Sound starts at your first touch."
    : "Press Space to start. The arrows move, Space jumps, Return pauses, Backspace leaves a paused " +
      "game, M mutes, H shows this help.";
}

// The line #status shows when nothing else is said: the help line while it is wanted, or
// nothing; after a passing line (a file that is not a recording, say), or for the other
// controls after the player changed to them.
export function showHelp() {
  if (game.helping && !game.stopped) status.textContent = helpWanted ? helpLine() : "";
}

export function wantHelp(wanted) {
  clearTimeout(helpTimer);
  helpWanted = wanted;
  showHelp();
}

// The game shows another screen: back on the title or the menu, the help comes again after
// a while.
export function helpOnScreen(screen) {
  clearTimeout(helpTimer);
  if (game.helping && (screen === screens.Intro || screen === screens.Menu) && !helpWanted)
    helpTimer = setTimeout(() => wantHelp(true), helpAgainMs);
}
