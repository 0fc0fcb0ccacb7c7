// The help line: how to play, for the controls in use, in #status until the first game
// starts, then again at the help key or after a while on the title or the menu.
import { game } from "./state.js";
import { screens, buttons, keyWords, padWords } from "./game-constants.js";

const status = document.getElementById("status");
let helpWanted = true;
const helpAgainMs = 10000;
let helpTimer = 0;

// The page's own keys (KeyboardEvent.key in lower case), which the game never hears.
export const pageKeys = { mute: "m", help: "h" };

// The first key, and the first pad button, of a console button, as the page names them.
export const keyName = (button) => keyWords[button][0];
export const padName = (button) => padWords[button][0];

// How the keys move the hero: the arrows, or the four keys by name.
function keysMove() {
  const moves = [buttons.Up, buttons.Down, buttons.Left, buttons.Right].map(keyName);
  return moves.join() === "Up,Down,Left,Right" ? "The arrows move" : `${moves.join(", ")} move`;
}

// The controls in use: a pad, the touch controls or the keyboard.
const controls = () => (document.body.classList.contains("pad") ? "pad"
  : document.body.classList.contains("touch") ? "touch" : "keys");

// How to play, for the controls in use.
export function helpLine() {
  const [padJump, keyJump] = [padName(buttons.ActionFirst), keyName(buttons.ActionFirst)];
  return {
    pad: `Press ${padJump} to start. The d-pad or the stick moves, ${padJump} jumps, ` +
      `${padName(buttons.Start)} pauses, ${padName(buttons.Select)} leaves a paused game.`,
    touch: "Press A to start. The arrows move, A jumps, START pauses, SELECT leaves a paused game. " +
      "Sound starts at your first touch.",
    keys: `Press ${keyJump} to start. ${keysMove()}, ${keyJump} jumps, ${keyName(buttons.Start)} pauses, ` +
      `${keyName(buttons.Select)} leaves a paused game, ${pageKeys.mute.toUpperCase()} mutes, ` +
      `${pageKeys.help.toUpperCase()} shows this help.`,
  }[controls()];
}

// The pause screen's words name the console's START and SELECT: its keys on these controls.
function pauseLine() {
  return {
    pad: `Paused: ${padName(buttons.Start)} goes on, ${padName(buttons.Select)} leaves the game.`,
    touch: "Paused: START goes on, SELECT leaves the game.",
    keys: `Paused: ${keyName(buttons.Start)} goes on, ${keyName(buttons.Select)} leaves the game.`,
  }[controls()];
}
let pausing = false; // #status shows the pause's keys

// The line #status shows when nothing else is said: the help line while it is wanted, or
// nothing; after a passing line (a file that is not a recording, say), or for the other
// controls after the player changed to them.
export function showHelp() {
  if (!game.helping || game.stopped) return;
  status.textContent = helpWanted ? helpLine() : pausing ? pauseLine() : "";
}

export function wantHelp(wanted) {
  clearTimeout(helpTimer);
  helpWanted = wanted;
  showHelp();
}

// The game shows another screen: back on the title or the menu, the help comes again after
// a while, unless the board's line tells of the game just lost.
export function helpOnScreen(screen) {
  clearTimeout(helpTimer);
  if ((screen === screens.Pause) !== pausing) {
    pausing = screen === screens.Pause;
    showHelp();
  }
  if (game.helping && (screen === screens.Intro || screen === screens.Menu) && !helpWanted)
    helpTimer = setTimeout(() => {
      if (!gameOverSaid()) wantHelp(true);
    }, helpAgainMs);
}

// The board's line tells of a game just lost, and what became of it: the player is not idle,
// and the lines keep their room for that.
function gameOverSaid() {
  const over = document.getElementById("game-over");
  return Boolean(over && over.textContent);
}
