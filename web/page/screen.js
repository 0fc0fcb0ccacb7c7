// Full screen from the page's button, Alt+Enter or F11; Escape or the browser's own way
// leaves it. The whole page goes full screen, the picture with the lines under it, the
// game-over moment over it and the touch controls where they show, and the picture takes
// the scale the page's layout gives it there. A hidden page holds the game's frames and its
// sound; a game in play comes back paused.
import { gameScreen } from "./state.js";
import { applySound } from "./sound.js";
import { buttons, screens } from "./game-constants.js";
import { events, tell } from "./events.js";

function toggleFullScreen() {
  if (document.fullscreenElement) return document.exitFullscreen().catch(() => {});
  const page = document.documentElement;
  if (page.requestFullscreen) page.requestFullscreen().catch(() => {});
}
document.getElementById("fullscreen").addEventListener("click", toggleFullScreen);
window.addEventListener("keydown", (event) => {
  if (event.key !== "F11" && !(event.key === "Enter" && event.altKey)) return;
  event.preventDefault();
  if (!event.repeat) toggleFullScreen();
}, true);
document.addEventListener("fullscreenchange", () => window.dispatchEvent(new Event("resize")));

// A hidden tab runs no animation callbacks, so the game's frames stop; its first frame back
// counts the time hidden as a stall, which the pacing drops rather than catching up. The
// sound waits with it. A game in play is paused for the player: the page presses START as
// the hidden tab goes, so the first frame back sees it held and pauses before any play,
// and lets it go once a frame has run. The press is an input like any other, recorded.
const start = buttons.Start; // the console's START
let startHeld = false; // the page holds START for a pause
document.addEventListener("visibilitychange", () => {
  applySound();
  if (document.hidden) {
    if (gameScreen() === screens.Play && !startHeld) {
      startHeld = true;
      Module._skyscreeTouch(start, 1);
    }
    return;
  }
  if (!startHeld) return;
  const before = Module._skyscreeFramesRun();
  const release = () => {
    if (document.hidden) return;
    if (Module._skyscreeFramesRun() === before) return requestAnimationFrame(release);
    startHeld = false;
    Module._skyscreeTouch(start, 0);
    tell(events.pausedAway);
  };
  requestAnimationFrame(release);
});
