// The page's own events, each named here once: one module tells one, the others that care
// hear it. They go between the page's modules only, never through window.
const page = new EventTarget();

export const events = {
  gameKey: "game-key", // a key went to the game (touch.js hides the touch controls)
  gameStarted: "game-started", // the game runs: its first frame is about to show
  replayEnded: "replay-ended", // a replay stopped; detail: { matched }
  runHanded: "run-handed", // the board has taken a session's run; detail: the session
  pausedAway: "paused-away", // back from a hidden tab, the game paused for the player
};

export function tell(name, detail) {
  page.dispatchEvent(new CustomEvent(name, { detail }));
}

// listener(detail) each time the event is told.
export function hear(name, listener) {
  page.addEventListener(name, (event) => listener(event.detail));
}
