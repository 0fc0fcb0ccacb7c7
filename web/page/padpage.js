// The page's own buttons with a pad. Back on the title or the menu (where the game has no
// use for it), or any button once the game has ended, hands the pad to the page: the d-pad
// moves between the page's buttons (those of the boards panel alone while it is open over
// the page), A presses the one chosen, B or Back hands the pad back to the game. The pad's
// buttons come by their numbers in the pad layout.
import { game, gameScreen } from "./state.js";
import { screens, padLayout } from "./game-constants.js";

let active = false; // the pad moves between the page's buttons, not the game's
let chosen = null; // the page's button it is on

// The page's buttons the pad can reach now, in the page's order.
function reachable() {
  const panel = document.getElementById("boards");
  const over = panel.classList.contains("open") && !panel.classList.contains("docked");
  const within = over ? "#boards" : "#moment, #tools, #lines, #boards";
  return [...document.querySelectorAll(within.split(", ").map((part) => `${part} button`).join(", "))]
    .filter((button) => button.offsetParent !== null && !button.disabled);
}

function choose(button) {
  if (chosen) chosen.classList.remove("pad-chosen");
  chosen = button;
  if (!button) return;
  button.classList.add("pad-chosen");
  button.focus({ preventScroll: false });
}

function move(step) {
  const buttons = reachable();
  if (!buttons.length) return choose(null);
  const at = buttons.indexOf(chosen);
  choose(buttons[at < 0 ? 0 : (at + step + buttons.length) % buttons.length]);
}

function leave() {
  active = false;
  choose(null);
  if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
}

// Whether a pad's button is the page's: pressed, it acts on the page instead of the game.
// Letting go of one always reaches the game.
export function padTakesForPage(button, down) {
  if (!down) return false;
  const screen = gameScreen();
  if (active && screen === screens.Play) leave();
  const ended = game.stopped || !game.running;
  if (!active) {
    if (!(ended || (button === padLayout.Back && (screen === screens.Intro || screen === screens.Menu)))) return false;
    active = true;
    move(0);
    if (button === padLayout.Back || !ended) return true;
  }
  if (button === padLayout.Up || button === padLayout.Left) move(-1);
  else if (button === padLayout.Down || button === padLayout.Right) move(1);
  else if (button === padLayout.A && chosen) {
    chosen.click();
    // The panel opened or closed, or a tab changed: the pad stays on what is there now.
    requestAnimationFrame(() => (reachable().includes(chosen) ? choose(chosen) : move(0)));
  } else if ((button === padLayout.B || button === padLayout.Back) && !ended) leave();
  return true;
}
