// Pads through the browser's Gamepad API, read at every animation frame: a pad in the
// standard mapping is handed to the game as the desktop's pad in the standard layout, with
// the desktop's meaning; a pad plugged in at any time works, and again after a new plug-in.
// A pad without the standard mapping is named in #status as one the game cannot use. The
// game-over moment (moment.js) and the page's buttons (padpage.js) take some presses first.
import { game, gameRunning } from "./state.js";
import { momentTakesPad } from "./moment.js";
import { padTakesForPage } from "./padpage.js";
import { padLayout } from "./game-constants.js";

// The Gamepad API's standard buttons, by the browser's numbers, on the game's pad layout's
// buttons in their places (the triggers, 6 and 7, have none). The page hands on, and the
// game-over moment and the page's buttons read, the pad layout's numbers.
const layoutOf = new Map([[0, padLayout.A], [1, padLayout.B], [2, padLayout.X], [3, padLayout.Y],
  [4, padLayout.LeftShoulder], [5, padLayout.RightShoulder], [8, padLayout.Back], [9, padLayout.Start],
  [10, padLayout.LeftStick], [11, padLayout.RightStick], [12, padLayout.Up], [13, padLayout.Down],
  [14, padLayout.Left], [15, padLayout.Right], [16, padLayout.Guide]]);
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
    const layout = layoutOf.get(button);
    if (momentTakesPad(layout, down) || padTakesForPage(layout, down) || !gameRunning()) continue;
    Module._skyscreePadButton(layout, down ? 1 : 0);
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
