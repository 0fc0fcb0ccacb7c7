"use strict";
// The touch controls, on touch screens only: each element with data-button stands for that
// console button. Every finger holds the control under it, sliding included; two fingers on
// opposite directions hold neither. The game hears them as a pad's buttons. While a pad is
// in use the controls hide, and the next touch brings them back. Also tells the page's
// layout how much room the picture has beside them.
(function () {
  const controls = document.getElementById("touch");
  const touchScreen = navigator.maxTouchPoints > 0 || matchMedia("(pointer: coarse)").matches;
  const opposites = [[0, 4], [2, 6]]; // up and down, left and right

  function shown() {
    return touchScreen && !document.body.classList.contains("pad");
  }

  // Room for the picture: the window less the status lines and, where they show, the controls.
  window.pictureRoom = function () {
    const lines = document.getElementById("status").offsetHeight +
      document.getElementById("tools").offsetHeight + 16;
    if (!shown()) return [window.innerWidth, window.innerHeight - lines];
    if (window.innerWidth > window.innerHeight)
      return [window.innerWidth - 2 * controls.querySelector(".side").offsetWidth,
        window.innerHeight - lines];
    return [window.innerWidth, window.innerHeight - lines - controls.offsetHeight];
  };

  if (!touchScreen) return;
  document.body.classList.add("touch");
  controls.hidden = false;

  const fingers = new Map(); // a touch's identifier: the button under it, or null
  let held = new Set();

  function buttonAt(x, y) {
    const element = document.elementFromPoint(x, y);
    const control = element && element.closest("[data-button]");
    return control && controls.contains(control) ? Number(control.dataset.button) : null;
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
    const running = window.gameRunning && window.gameRunning();
    // Let go first, so that a finger sliding to the next direction never holds both.
    for (const button of held) if (!wanted.has(button) && running) Module._skyscreeTouch(button, 0);
    for (const button of wanted) if (!held.has(button) && running) Module._skyscreeTouch(button, 1);
    held = wanted;
    for (const element of controls.querySelectorAll("[data-button]"))
      element.classList.toggle("down", held.has(Number(element.dataset.button)));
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
  // No zoom, scrolling, selection or menu from a finger on the picture or the controls.
  for (const element of [controls, document.getElementById("canvas")]) {
    element.addEventListener("contextmenu", (event) => event.preventDefault());
    element.addEventListener("touchstart", (event) => event.preventDefault(), { passive: false });
  }
  window.addEventListener("touchstart", () => {
    if (!document.body.classList.contains("pad")) return;
    document.body.classList.remove("pad");
    window.dispatchEvent(new Event("resize"));
  }, { capture: true, passive: true });
})();
