// The touch controls: each element with data-button stands for that console button, named
// as in the game's buttons (Up, ActionFirst and the rest). Every finger holds the control
// under it, sliding included; two fingers on opposite directions hold neither. The game hears them as a pad's buttons. A phone or tablet shows them from
// the start, a touch laptop at its first touch; a key for the game hides them, as a pad in
// use does, and the next touch brings them back. Also tells the page's layout how much room
// the picture has beside them.
import { gameRunning } from "./state.js";
import { momentTakesTouch } from "./moment.js";
import { buttons } from "./game-constants.js";
import { events, hear } from "./events.js";

const controls = document.getElementById("touch");
const opposites = [[buttons.Up, buttons.Down], [buttons.Left, buttons.Right]];

function shown() {
  return document.body.classList.contains("touch") && !document.body.classList.contains("pad");
}

// Room for the picture: the window less what stands in its column (the lines under it,
// whose room is kept whatever they say, and the tools unless they stand beside it) and,
// where they show, the controls.
export function pictureRoom() {
  const tools = document.getElementById("tools");
  const outer = (element) => {
    const style = getComputedStyle(element);
    return element.offsetHeight + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
  };
  const lines = outer(document.getElementById("lines")) + 4 +
    (getComputedStyle(tools).position === "fixed" ? 0 : outer(tools));
  if (!shown()) return [window.innerWidth, window.innerHeight - lines];
  if (window.innerWidth > window.innerHeight)
    return [window.innerWidth - 2 * controls.querySelector(".side").offsetWidth,
      window.innerHeight - lines];
  return [window.innerWidth, window.innerHeight - lines - controls.offsetHeight];
}

// The touch layout on or off; the page lays itself out again.
function useTouch(on) {
  const pad = on && document.body.classList.contains("pad");
  if (on === document.body.classList.contains("touch") && !pad) return;
  document.body.classList.toggle("touch", on);
  document.body.classList.remove("pad");
  controls.hidden = !on;
  window.dispatchEvent(new Event("resize"));
}
useTouch(matchMedia("(pointer: coarse)").matches);
window.addEventListener("touchstart", () => useTouch(true), { capture: true, passive: true });
hear(events.gameKey, () => useTouch(false));

const fingers = new Map(); // a touch's identifier: the button under it, or null
let held = new Set();

function buttonAt(x, y) {
  const element = document.elementFromPoint(x, y);
  const control = element && element.closest("[data-button]");
  return control && controls.contains(control) ? buttons[control.dataset.button] : null;
}

function update() {
  const wanted = new Set(fingers.values());
  wanted.delete(null);
  for (const [one, other] of opposites) {
    if (wanted.has(one) && wanted.has(other)) {
      wanted.delete(one);
      wanted.delete(other);
    }
  }
  const running = gameRunning();
  // Let go first, so that a finger sliding to the next direction never holds both.
  for (const button of held) if (!wanted.has(button) && running) Module._skyscreeTouch(button, 0);
  for (const button of wanted)
    if (!held.has(button) && running && !momentTakesTouch(true)) Module._skyscreeTouch(button, 1);
  held = wanted;
  for (const element of controls.querySelectorAll("[data-button]"))
    element.classList.toggle("down", held.has(buttons[element.dataset.button]));
}

function onTouch(event) {
  event.preventDefault();
  const ended = event.type === "touchend" || event.type === "touchcancel";
  for (const touch of event.changedTouches) {
    if (ended) fingers.delete(touch.identifier);
    else fingers.set(touch.identifier, buttonAt(touch.clientX, touch.clientY));
  }
  update();
}

for (const type of ["touchstart", "touchmove", "touchend", "touchcancel"])
  controls.addEventListener(type, onTouch, { passive: false });
// No zoom, scrolling, selection or menu from a finger on the controls; elsewhere two
// fingers may still zoom the page.
controls.addEventListener("contextmenu", (event) => event.preventDefault());
