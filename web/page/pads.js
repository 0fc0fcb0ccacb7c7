// Pads through the browser's Gamepad API, read at every animation frame: a pad in the
// standard mapping is handed to the game as the desktop's pad in the standard layout, with
// the desktop's meaning; a pad plugged in at any time works, and again after a new plug-in.
// A pad without the standard mapping is named in #status as one the game cannot use. The
// game-over moment (moment.js) and the page's buttons (padpage.js) take some presses first.
import { game, gameRunning } from "./state.js";
import { momentTakesPad } from "./moment.js";
import { padTakesForPage } from "./padpage.js";

// The Gamepad API's standard buttons by the desktop pad layout's numbers (A 0, B 1, X 2,
// Y 3, Back 4, Guide 5, Start 6, stick clicks 7 and 8, LB 9, RB 10, d-pad 11 to 14).
const layoutOf = new Map([[0, 0], [1, 1], [2, 2], [3, 3], [8, 4], [16, 5], [9, 6], [10, 7],
  [11, 8], [4, 9], [5, 10], [12, 11], [13, 12], [14, 13], [15, 14]]);
const pads = new Map(); // a pad's index: what the game was last told of it
const named = new Set(); // pads without the standard mapping already named in #status

function inUse() {
  if (document.body.classList.contains("pad")) return;
  document.body.classList.add("pad");
  window.dispatchEvent(new Event("resize"));
}

// Lets go of whatever a pad held, as when it is unplugged.
function release(index) {
  const known = pads.get(index);
  pads.delete(index);
  if (!known || !gameRunning()) return;
  for (const button of known.held) Module._skyscreePadButton(layoutOf.get(button), 0);
  known.axes.forEach((value, axis) => { if (value !== 0) Module._skyscreePadAxis(axis, 0); });
}

function read(pad) {
  if (pad.mapping !== "standard") {
    if (!named.has(pad.id)) {
      named.add(pad.id);
      document.getElementById("status").textContent =
        `The pad "${pad.id}" has no standard mapping, so the game cannot use it.`;
    }
    return;
  }
  let known = pads.get(pad.index);
  if (!known || known.id !== pad.id) {
    release(pad.index);
    known = { id: pad.id, held: new Set(), axes: [0, 0] };
    pads.set(pad.index, known);
  }
  for (const button of layoutOf.keys()) {
    const down = Boolean(pad.buttons[button] && pad.buttons[button].pressed);
    if (down === known.held.has(button)) continue;
    if (down) known.held.add(button);
    else known.held.delete(button);
    if (down) inUse();
    if (momentTakesPad(button, down) || padTakesForPage(button, down) || !gameRunning()) continue;
    Module._skyscreePadButton(layoutOf.get(button), down ? 1 : 0);
  }
  // The left stick, as SDL reports a pad's axes: the game decides how far counts.
  for (const axis of [0, 1]) {
    const value = Math.round(Math.max(-1, Math.min(1, pad.axes[axis] || 0)) * 32767);
    if (value === known.axes[axis]) continue;
    known.axes[axis] = value;
    if (gameRunning()) Module._skyscreePadAxis(axis, value);
    if (Math.abs(value) > 32767 / 3) inUse();
  }
}

function poll() {
  requestAnimationFrame(poll);
  // Polled once the game has ended too: the pad then moves between the page's buttons.
  if (!navigator.getGamepads || !(gameRunning() || game.stopped)) return;
  const seen = new Set();
  for (const pad of navigator.getGamepads()) {
    if (!pad || !pad.connected) continue;
    seen.add(pad.index);
    read(pad);
  }
  for (const index of [...pads.keys()]) if (!seen.has(index)) release(index);
}

window.addEventListener("gamepaddisconnected", (event) => release(event.gamepad.index));
requestAnimationFrame(poll);
