// A game in play outlasts a reload, a closed tab or a crash: while one is in play or paused,
// its session's recording, closed at the frame as a game over closes it, is kept on this
// device every second, and the next load offers to go on with it. Taken up, the page starts
// again with the game given that recording (--resume): the game runs it through at once to
// its last frame, holds there running no frames until the player's first key, and plays on
// recording the same session under the same token, so the board sees one recording that
// extends the one it may hold already. Only the build that kept a game goes on with it.
import { gameScreen } from "./state.js";
import { boardSession } from "./board.js";
import { wantHelp } from "./help.js";
import { element, focusBackToGame } from "./elements.js";
import { events, hear } from "./events.js";
import { oneStore } from "./store.js";
import { screens } from "./game-constants.js";

const keepEveryMs = 1000; // how often the game in play is kept
const lookEveryMs = 250; // how often the page looks whether a game is in play
const resumedFolder = "/";
const resumedName = "resumed.rec"; // where the game finds the kept recording
const takeUpKey = "skyscree-take-up"; // in sessionStorage: this load goes on with the kept game
const build = document.querySelector('meta[name="skyscree-build"]').content;
const params = new URLSearchParams(location.search);
const watching = params.has("replay") || params.has("run");

const line = element("div", { id: "resume-line", hidden: true });
document.getElementById("status").after(line);
focusBackToGame(line);

function show(...children) {
  line.replaceChildren(...children);
  line.hidden = children.length === 0;
  window.dispatchEvent(new Event("resize"));
}

// The device's store: the one game in play kept, under "game".
const stored = oneStore("skyscree-resume", "playing");
const keptGame = () => stored((s) => s.get("game"));
const forgetKept = () => stored((s) => s.delete("game")).catch(() => {});

// A text the game gives, from its memory up to the end of the string.
function gameText(pointer) {
  const heap = Module.HEAPU8;
  return new TextDecoder().decode(heap.subarray(pointer, heap.indexOf(0, pointer)));
}

// ---- Keeping the game in play ------------------------------------------------------------
// A page that keeps a game of its own holds this lock while it lives, so that another tab
// opened meanwhile does not offer that game, still in play, as one to go on with.
const playingLock = "skyscree-game-in-play";
let lockAsked = false;
function holdPlayingLock() {
  if (lockAsked || !navigator.locks) return;
  lockAsked = true;
  navigator.locks.request(playingLock, () => new Promise(() => {})).catch(() => {});
}

// Whether another tab plays: it holds the lock a while after this page has started, which
// the page just left, on its way out, does not.
const lockLingersMs = 2000;
async function anotherTabPlays() {
  if (!navigator.locks) return false;
  for (const until = Date.now() + lockLingersMs; ;) {
    const { held } = await navigator.locks.query();
    if (!held.some((lock) => lock.name === playingLock)) return false;
    if (Date.now() > until) return true;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

let keptFrames = -1; // the frames of the copy this page kept last, -1 for none
let keptAt = 0; // when it was kept
let offered = false; // the line offers a kept game
// Keeps the game in play, once a second or atOnce, or forgets it once the game is over.
function keepPlaying(atOnce) {
  const screen = gameScreen();
  if (screen === screens.Play || screen === screens.Pause) {
    // This page's own game replaces one an earlier visit kept.
    if (offered) {
      offered = false;
      show();
    }
    const frames = Module._skyscreeRecordedFrames();
    if (frames === keptFrames || (!atOnce && Date.now() - keptAt < keepEveryMs)) return;
    keptAt = Date.now();
    holdPlayingLock();
    const text = gameText(Module._skyscreeRecordingClosedNow());
    if (!text) return;
    keptFrames = frames;
    const { seed, token, board, day, key, given, timeBox } = boardSession();
    const game = { build, text, score: Module._skyscreeScore(), level: Module._skyscreeLevel(), at: Date.now(),
      session: { seed, token, board, day, key, given, timeBox } };
    stored((s) => s.put(game, "game")).catch(() => {});
  } else if (keptFrames >= 0 && screen !== "") {
    // Back on the menu, soon after: the game over kept the game, or the player left it.
    keptFrames = -1;
    forgetKept();
  }
}

// ---- Going on with a kept game -------------------------------------------------------------
let takenUp = null; // the kept game this load goes on with

// The kept game to go on with at this load, asked for by the offer before the reload:
// {session, path} for the board's command line (board.js), or null.
export async function takeUpKept() {
  if (watching || sessionStorage.getItem(takeUpKey) === null) return null;
  sessionStorage.removeItem(takeUpKey);
  try {
    takenUp = (await keptGame()) || null;
  } catch (error) {
    takenUp = null;
  }
  if (takenUp && takenUp.build !== build) takenUp = null;
  if (!takenUp) return null;
  // A kept recording that the game refuses is not offered again.
  const plainErr = Module.printErr;
  Module.printErr = (text) => {
    if (text.startsWith(`skyscree: ${resumedFolder}${resumedName}:`)) forgetKept();
    plainErr(text);
  };
  return { session: takenUp.session, path: resumedFolder + resumedName };
}

export const takingUp = () => takenUp !== null;

// Puts the kept recording where the game opens it; called before the game starts.
export function placeTakenUp() {
  if (takenUp) Module.FS_createDataFile(resumedFolder, resumedName, new TextEncoder().encode(takenUp.text), true, false);
}

// A ranked or daily session counts only while its frames fit the time box since its seed
// was given, which the time away (a reload, the wait for the first key) runs on: the words
// for a session that has left its board, or "".
function lateWords() {
  const session = boardSession();
  const box = session.token && session.timeBox;
  if (!box || Date.now() - session.given <= Module._skyscreeRecordedFrames() * box.frameMs + box.lateMs) return "";
  const board = session.board === "daily" ? "daily" : "ranked";
  return `The time away has moved this session off the ${board} board: its games can count on the open board.`;
}

// The game taken up holds until the player's first key: said until a frame has run. The
// help line goes as it does when a game starts, once the page has put it up.
function goOn() {
  queueMicrotask(() => wantHelp(false));
  const late = lateWords();
  const press = document.body.classList.contains("touch") ? "touch a control" : "press a key";
  show(`Your game is back as it was, at score ${takenUp.score}, level ${takenUp.level}: ${press} to go on.` +
    (late ? " " + late : ""));
  const waitForFirstFrame = () => {
    if (Module._skyscreeFramesRun() === 0) return requestAnimationFrame(waitForFirstFrame);
    const lateNow = lateWords();
    if (lateNow) show(lateNow);
    else show();
  };
  requestAnimationFrame(waitForFirstFrame);
}

// The game kept on an earlier visit, offered once this page's game runs, unless another tab
// still plays it; a game kept by another build is dropped with a word, since only the same
// game goes on with it.
async function offerKept() {
  let game;
  try {
    game = await keptGame();
  } catch (error) {
    return; // no store on this device (a private window, say): nothing was kept
  }
  if (!game || (await anotherTabPlays()) || gameScreen() === screens.Play || gameScreen() === screens.Pause) return;
  if (game.build !== build) {
    forgetKept();
    return show("A game in play was kept by another version of the game, which this one cannot go on with.");
  }
  const button = element("button", { type: "button" }, `Go on with your game (score ${game.score}, level ${game.level})`);
  button.onclick = () => {
    sessionStorage.setItem(takeUpKey, "1");
    location.reload();
  };
  offered = true;
  show(button);
}

hear(events.gameStarted, () => {
  if (watching) return;
  if (takenUp) goOn();
  else offerKept();
  setInterval(() => keepPlaying(false), lookEveryMs);
  // The last second too, as the page goes or is hidden (a phone may end a hidden tab unasked).
  window.addEventListener("pagehide", () => keepPlaying(true));
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) keepPlaying(true);
  });
});
