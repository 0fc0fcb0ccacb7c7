// How long a ranked or daily session may still stay off the play screen (paused, on the
// title or the menu) before it leaves its board, counted as the board's checker counts the
// recording: each frame run on another screen than play adds to the stretch and to the
// whole, a frame of play ends the stretch. Beside it the board's lateness rule (the time
// since the seed was given against the frames recorded), since a hidden tab runs no frames
// and its time away shows only as lateness. Said in #countdown while off play, with the
// board's own numbers from the seed's answer; once past one, the session counts on the open
// board and the line says so at once.
import { boardSession, leaveBoard } from "./board.js";
import { screens } from "./game-constants.js";

const countdown = document.getElementById("countdown");
const tickMs = 250;
let stretchFrom = 0; // the recorded frame the stretch off play began at; null in play
let before = 0; // frames off play in the stretches before it
let longest = 0; // the longest stretch so far
let timer = 0;

const frames = () => Module._skyscreeRecordedFrames();

// A duration for the player: "4 min 05 s", "12 s".
function duration(ms) {
  const seconds = Math.max(0, Math.ceil(ms / 1000));
  const minutes = Math.floor(seconds / 60);
  return minutes ? `${minutes} min ${String(seconds % 60).padStart(2, "0")} s` : `${seconds} s`;
}

// The session's board in words, and whether it has one to leave.
function timed(session) {
  return session.token && session.timeBox && (session.board === "ranked" || session.board === "daily");
}
const boardWords = (session) => (session.board === "daily" ? "the daily board" : "the ranked board");

// What the player is told now, from the frames recorded and the clock.
function tick() {
  const session = boardSession();
  if (!timed(session) || !window.Module || !Module._skyscreeRecordedFrames) return;
  const { frameMs, lateMs } = session.timeBox;
  const now = frames();
  const stretch = stretchFrom === null ? 0 : now - stretchFrom;
  const box = session.outsidePlay;
  const late = now * frameMs + lateMs - (Date.now() - session.given);
  const atStretch = box ? (box.longest - Math.max(longest, stretch)) * frameMs : Infinity;
  const inAll = box ? (box.total - before - stretch) * frameMs : Infinity;
  if (!session.left) {
    if (atStretch < 0 || inAll < 0) leaveBoard("outside play");
    else if (late < 0) leaveBoard("too slow");
  }
  const left = boardSession().left;
  if (left) {
    countdown.textContent = `This session has left ${boardWords(session)}: ` +
      (left === "outside play" ? "it spent too long off the play screen" : "it has been away too long") +
      ". Its games can count on the open board.";
  } else if (stretchFrom !== null) {
    const parts = [];
    if (box) parts.push(`${duration(atStretch)} at a stretch, ${duration(inAll)} in all`);
    if (late < Math.min(atStretch, inAll)) parts.push(`${duration(late)} of time away`);
    countdown.textContent = `Off play, this session keeps ${boardWords(session)} for ${parts.join("; ")}.`;
  }
  countdown.hidden = !left && stretchFrom === null;
}

// The game shows another screen (page.js hears it from the game).
export function offPlayScreen(screen) {
  const now = frames();
  if (screen === screens.Play && stretchFrom !== null) {
    longest = Math.max(longest, now - stretchFrom);
    before += now - stretchFrom;
    stretchFrom = null;
  } else if (screen !== screens.Play && stretchFrom === null) {
    stretchFrom = now;
  }
  tick();
  clearInterval(timer);
  if (stretchFrom !== null) timer = setInterval(tick, tickMs);
}
