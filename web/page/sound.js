// The sound, on unless muted here (remembered on this device) and while the page shows.
// Muting holds the browser's audio output, not the game: the game plays and records alike.
// The browser starts sound only from some of the player's actions (not Escape, a lone
// Shift or the start of a touch): each action that may start it tries again.
const mutedKey = "skyscree-muted";
let muted = localStorage.getItem(mutedKey) === "1";
const muteButton = document.getElementById("mute");

export function applySound() {
  const audio = window.Module && Module.SDL2 && Module.SDL2.audioContext;
  if (!audio) return;
  if (muted || document.hidden) {
    if (audio.state === "running") audio.suspend().catch(() => {});
  } else if (audio.state === "suspended") {
    audio.resume().catch(() => {});
  }
}

function setMuted(on) {
  muted = on;
  localStorage.setItem(mutedKey, on ? "1" : "0");
  muteButton.textContent = on ? "Sound: off" : "Sound: on";
  applySound();
}
export const toggleMute = () => setMuted(!muted);

setMuted(muted);
muteButton.addEventListener("click", toggleMute);
for (const type of ["touchend", "pointerup", "keydown", "click"])
  window.addEventListener(type, applySound, true);
