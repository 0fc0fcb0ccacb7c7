"use strict";
// Full screen from the page's button, Alt+Enter or F11, the picture kept at 4:3 with sharp
// pixels; Escape or the browser's own way leaves it. A hidden page holds the game's frames
// and its sound, and on return the game goes on from where it was.
(function () {
  const canvas = document.getElementById("canvas");

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (canvas.requestFullscreen) canvas.requestFullscreen().catch(() => {});
  }
  document.getElementById("fullscreen").addEventListener("click", toggleFullScreen);
  window.addEventListener("keydown", (event) => {
    if (event.key !== "F11" && !(event.key === "Enter" && event.altKey)) return;
    event.preventDefault();
    if (!event.repeat) toggleFullScreen();
  }, true);
  document.addEventListener("fullscreenchange", () => window.dispatchEvent(new Event("resize")));

  let soundWasOn = false; // the sound ran when the page was hidden
  document.addEventListener("visibilitychange", () => {
    if (!window.gameRunning || !window.gameRunning()) return;
    const audio = Module.SDL2 && Module.SDL2.audioContext;
    if (document.hidden) {
      Module.pauseMainLoop();
      soundWasOn = Boolean(audio) && audio.state === "running";
      if (soundWasOn) audio.suspend();
    } else {
      // The first frame after the pause counts the time hidden as a stall, which the
      // pacing drops rather than catching up.
      Module.resumeMainLoop();
      if (soundWasOn) audio.resume();
    }
  });
})();
