"use strict";
// Full screen from the page's button, Alt+Enter or F11, the picture kept at 4:3 with sharp
// pixels; Escape or the browser's own way leaves it. With the touch controls showing, the
// whole page goes full screen, the controls with the picture, which then takes the largest
// whole scale beside them. A hidden page holds the game's frames and its sound, and on
// return the game goes on from where it was.
(function () {
  const canvas = document.getElementById("canvas");

  function toggleFullScreen() {
    if (document.fullscreenElement) return document.exitFullscreen().catch(() => {});
    const touch = document.body.classList.contains("touch") && !document.body.classList.contains("pad");
    const shown = touch ? document.documentElement : canvas;
    if (shown.requestFullscreen) shown.requestFullscreen().catch(() => {});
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
  // sound waits with it.
  let soundWasOn = false; // the sound ran when the page was hidden
  document.addEventListener("visibilitychange", () => {
    const audio = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (document.hidden) {
      soundWasOn = Boolean(audio) && audio.state === "running";
      if (soundWasOn) audio.suspend();
    } else if (soundWasOn) {
      soundWasOn = false;
      audio.resume();
    }
  });
})();
