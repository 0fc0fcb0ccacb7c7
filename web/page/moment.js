// The game-over moment. When the player's own game is lost, the game goes straight to its
// menu with PLAY chosen, where the next action button starts a new game; the page shows the
// game's end over the picture (the board's line: score, level, board, the name field and
// Send) and for a short while lets no key, pad button or touch reach the game, so that a
// jump still pressed or a name typed without clicking the field does not play on past the
// offer. The game's rules know nothing of it: only the page's filter holds input back. Then
// Space (A) plays on; Return (Start) sends and Escape (Back or B) dismisses at any time.
import { element } from "./elements.js";
import { padLayout, buttons } from "./game-constants.js";
import { keyName, padName } from "./help.js";

const holdMs = 1500; // how long after a game over no input reaches the game
const moment = document.getElementById("moment");
const keys = element("span", { id: "moment-keys" });
const close = element("button", { id: "moment-close", type: "button" }, "Close");
close.onclick = () => dismiss();
let shown = null; // the element shown over the picture, and where it stood: [shown, after]
let holdUntil = 0; // performance.now() until which input is held back
let holdTimer = 0;
const heldThrough = new Set(); // keys and buttons pressed during the hold: held back until let go
let actions = { send() {}, dismiss() {} };

const padInUse = () => document.body.classList.contains("pad");

function sayKeys() {
  const holding = momentHolds();
  const playsOn = padInUse() ? padName(buttons.ActionFirst) : keyName(buttons.ActionFirst);
  const acts = padInUse() ? "Start sends, Back closes this." : "Return sends, Escape closes this.";
  keys.textContent = holding ? acts : `${playsOn} plays on, ${acts}`;
  keys.dataset.holding = holding ? "1" : "";
}

// Shows line over the picture until endMoment; send() and dismiss() act on the offer.
export function showMoment(line, given) {
  if (!shown) shown = [line, line.previousElementSibling];
  actions = given;
  holdUntil = performance.now() + holdMs;
  heldThrough.clear();
  moment.replaceChildren(line, element("div", { className: "keys" }, keys, " ", close));
  moment.hidden = false;
  sayKeys();
  clearTimeout(holdTimer);
  holdTimer = setTimeout(sayKeys, holdMs);
}

// The moment is over (played on, sent or dismissed): the line goes back under the picture.
export function endMoment() {
  if (!shown) return;
  const [line, after] = shown;
  shown = null;
  clearTimeout(holdTimer);
  after.after(line);
  moment.hidden = true;
  moment.replaceChildren();
}

export const momentShown = () => shown !== null;
// The name field of the line shown (board.js's).
export const momentNameField = () => moment.querySelector("input");
export const momentHolds = () => shown !== null && performance.now() < holdUntil;

function dismiss() {
  endMoment();
  actions.dismiss();
}

// Whether a key for the game is the moment's instead (event of type keydown, keypress or
// keyup): Return and Escape act on the offer; during the hold every other key is held back,
// and one pressed then stays held back until it is let go. Letting go always reaches the game.
export function momentTakesKey(event, type) {
  if (type === "keyup") {
    heldThrough.delete(event.code);
    return false;
  }
  if (!shown) return false;
  const act = type === "keydown" && !event.repeat;
  if (event.key === "Enter") {
    if (act) actions.send();
    return true;
  }
  if (event.key === "Escape") {
    if (act) dismiss();
    return true;
  }
  if (momentHolds() || heldThrough.has(event.code)) {
    heldThrough.add(event.code);
    return true;
  }
  return false;
}

// The same for a pad's button, by its number in the pad layout.
export function momentTakesPad(button, down) {
  const name = "pad " + button;
  if (!down) {
    heldThrough.delete(name);
    return false;
  }
  if (!shown) return false;
  if (button === padLayout.Start) {
    actions.send();
    return true;
  }
  if (button === padLayout.Back || button === padLayout.B) {
    dismiss();
    return true;
  }
  if (momentHolds() || heldThrough.has(name)) {
    heldThrough.add(name);
    return true;
  }
  return false;
}

// A touch control going down during the hold is held back.
export const momentTakesTouch = (down) => down && momentHolds();
