// The page around the game: it loads the game, turns the address into the game's command
// line, keeps the keys the game uses away from the browser, scales the canvas and tells in
// #status what happens. Everything else is the game's. The page's other parts come in here,
// in the order they lay out their elements.
import { game, gameScreen } from "./state.js";
import { helpLine, showHelp, wantHelp, helpOnScreen, pageKeys } from "./help.js";
import { applySound, toggleMute } from "./sound.js";
import { largestRecording, replayVerdict, replayMatches, screenNames, screenWidth, screenHeight,
  gameKeys as keysOfGame, refusals, refusalEnd, refusalLead, boardWords, screens, apiUnder, recordingEnd } from "./game-constants.js";
import { boardLabel } from "./board-words.js";
import { pictureRoom } from "./touch.js";
import "./pads.js";
import "./screen.js";
import { droppedRecording, watchGameStarted, watchGameOver } from "./watch.js";
import { boardArgs, boardSession, boardOffer, boardLeft, boardGameStarted, boardGameOver } from "./board.js";
import { takeUpKept, takingUp, placeTakenUp } from "./resume.js";
import { dockedWidth } from "./panel.js";
import { unsentStore } from "./store.js";
import { focusBackToGame } from "./elements.js";
import { momentTakesKey, momentShown, momentNameField } from "./moment.js";
import "./checks.js";
import { offPlayScreen } from "./offplay.js";
import { events, tell, hear } from "./events.js";

const canvas = document.getElementById("canvas");
const status = document.getElementById("status");
canvas.addEventListener("contextmenu", (event) => event.preventDefault());

function say(text) {
  if (!game.stopped) status.textContent = text;
}

// The ways on from a line that stops the game: loading the page again, or the page
// without the options in its address.
const waysOn = {
  reload: ["Reload", () => location.reload()],
  plain: ["Play without the options", () => { location.href = location.pathname; }],
  play: ["Play a game", () => { location.href = location.pathname; }],
};
// A run's link that names no run the board can replay, whatever is wrong with it.
const noSuchRun = "No run with that link is on this board.";

// One line that stays: an error, or nothing starts; with a button for the way on.
function stop(text, way) {
  if (game.stopped) return;
  document.getElementById("progress").hidden = true;
  status.textContent = /[.!?…]$/.test(text) ? text : text + ".";
  if (way) {
    const button = document.createElement("button");
    button.type = "button";
    [button.textContent, button.onclick] = waysOn[way];
    status.append(" ", button);
  }
  game.stopped = true;
}

// Anything that goes wrong without a line of its own: a script error, a rejected promise,
// the game crashing.
function failed(what) {
  game.running = false;
  const text = String(what && what.message ? what.message : what).split("\n")[0];
  stop(`The game stopped on an error (${text}). Reload the page to try again.`, "reload");
}

// After a replay, playing again means a game of one's own: the address without the replay.
function offerAgain(text, replay) {
  status.textContent = text + " ";
  const again = document.createElement("button");
  again.textContent = "Play again";
  again.onclick = () => {
    if (replay) location.search = "";
    else location.reload();
  };
  status.appendChild(again);
  again.focus();
  game.stopped = true;
}

let watchingRun = false; // the address names a board's run (?run=ID) to watch
let replayMatched = false; // the replay's verdict: it matched its recording

// The picture's scale: Sharp, the largest whole scale that fits (whole in device pixels,
// so that each game pixel is a whole block of them), or Fit, the largest scale that fits,
// its pixels a little uneven but still sharp (nearest neighbour, controls.css). Chosen with
// the tools' button and remembered on this device; by the room until then: Sharp where 2x
// or more fits, Fit below that. The scale also sizes the page's text (--scale).
const pictureKey = "skyscree-picture";
const pictureButton = document.getElementById("picture-fit");
let pictureChoice = localStorage.getItem(pictureKey); // "sharp", "fit", or null: by the room
function fitCanvas() {
  const [room, height] = pictureRoom();
  // Less the boards panel where it stands beside the picture.
  const width = room - dockedWidth();
  const pixels = window.devicePixelRatio || 1;
  const largest = Math.min(width / screenWidth, height / screenHeight);
  const whole = Math.floor(largest * pixels) / pixels;
  const fit = pictureChoice ? pictureChoice === "fit" : whole < 2;
  // Fit: 4 by 3 blocks of whole device pixels, a pixel short of the room, which the
  // layout measures in whole pixels.
  const blocks = Math.floor(Math.min((width - 1) * pixels / 4, (height - 1) * pixels / 3));
  let scale = fit ? (4 * blocks) / (screenWidth * pixels) : whole;
  if (scale < 1 / pixels) scale = Math.max(largest, 0.25);
  canvas.style.width = screenWidth * scale + "px";
  canvas.style.height = screenHeight * scale + "px";
  document.documentElement.style.setProperty("--scale", String(scale));
  pictureButton.textContent = fit ? "Picture: Fit" : "Picture: Sharp";
  pictureButton.dataset.fit = fit ? "1" : "";
}
pictureButton.addEventListener("click", () => {
  pictureChoice = pictureButton.dataset.fit ? "sharp" : "fit";
  localStorage.setItem(pictureKey, pictureChoice);
  fitCanvas();
});
window.addEventListener("resize", () => {
  fitCanvas();
  if (/^(Press|Paused:) /.test(status.textContent)) showHelp();
});
fitCanvas();

// The keys the game uses, by what they make, as the game hears them: the right Shift only.
// Every other key is the browser's: Tab, F5, Ctrl+R, the zoom keys and the rest.
const gameKeys = new Set(keysOfGame);

function gameKey(event) {
  const key = event.key || ""; // none on the keydown that a browser's autofill sends
  if (key === "Shift") return gameKeys.has(key) && event.location === KeyboardEvent.DOM_KEY_LOCATION_RIGHT;
  return gameKeys.has(key.length === 1 ? key.toLowerCase() : key);
}

// A key goes to the game only while no field or button of the page has the focus, and
// never with Ctrl, Alt or Meta, which make it the browser's.
function forGame(event) {
  const focus = document.activeElement;
  return gameKey(event) && !event.ctrlKey && !event.altKey && !event.metaKey &&
    (!focus || focus === document.body || focus === canvas);
}

// The game hears keys on the root element, after these handlers: a key
// that is not for the game stops here and keeps the browser's action, and so does one the
// game-over moment takes (moment.js). Letting go of a game key always goes through, so that
// no key stays held when the focus moves.
for (const type of ["keydown", "keypress", "keyup"]) {
  document.documentElement.addEventListener(type, (event) => {
    if (type === "keyup" ? !gameKey(event) : !forGame(event)) event.stopImmediatePropagation();
    else if (momentTakesKey(event, type)) event.stopImmediatePropagation();
    else if (type === "keydown") tell(events.gameKey);
  });
}

focusBackToGame(document.getElementById("tools"));

// The page's own keys, never the game's: M mutes or unmutes, H shows the help line. During
// the game-over moment a letter that is not the game's starts the name instead.
window.addEventListener("keydown", (event) => {
  const focus = document.activeElement;
  if (event.repeat || event.ctrlKey || event.altKey || event.metaKey ||
      (focus && focus !== document.body && focus !== canvas)) return;
  const key = (event.key || "").toLowerCase();
  if (momentShown() && key.length === 1 && !gameKey(event)) momentNameField()?.focus();
  else if (key === pageKeys.mute) toggleMute();
  else if (key === pageKeys.help) wantHelp(true);
}, true);

// The address's options as the game's command line: ?seed=N, ?replay=PATH and &fast=1;
// ?daily=1 asks the board for the day's seed; ?run=ID replays the board's run ID.
const runPath = (id) => apiUnder.runs + id + recordingEnd;
function commandLine(params) {
  const args = [];
  for (const [name, value] of params) {
    if (name === "seed") args.push("--seed", value);
    else if (name === "daily" && value === "1") continue;
    else if (name === "replay") args.push("--replay", value);
    else if (name === "run" && params.has("replay"))
      throw new Error("run and replay cannot both be in the address: each names a recording.");
    else if (name === "run" && /^[0-9a-f]{1,64}$/.test(value)) args.push("--replay", runPath(value));
    else if (name === "run") throw new RunLinkError(noSuchRun);
    else if (name === "fast" && value === "1") args.push("--fast");
    else if (name === "fast") throw new Error(`fast in the address wants 1, not "${value}".`);
    else throw new Error(`The address has an option the game does not know: ${name}.`);
  }
  const replay = params.get("replay");
  const file = replay === null ? "" : replay.split("/").pop();
  if (replay !== null && (file === "" || file === "." || file === ".."))
    throw new Error(`replay in the address wants a recording's file, not "${replay}".`);
  return args;
}

// The game's refusals of a command line that the address can cause, by their codes, in the
// address's words: each given the value the game refused.
const addressWords = {
  SeedNotNumber: (value) => `${refusals.SeedNotNumber.replace("--seed", "seed in the address")}"${value}".`,
  SeedWithReplay: () => "seed cannot be in the address with replay: a replay takes the recording's seed.",
  FastWithoutReplay: () => "fast=1 in the address needs a replay beside it.",
};

function addressLine(text) {
  const line = text.endsWith(refusalEnd) ? text.slice(0, -refusalEnd.length) : text;
  for (const [code, words] of Object.entries(addressWords)) {
    const said = refusalLead + refusals[code];
    if (line.startsWith(said)) return words(line.slice(said.length));
  }
  return line;
}

// The largest recording the game's reader takes; a larger one is refused before it is read.
const largest = largestRecording;
const megabytes = (bytes) => `${Math.ceil(bytes / (1024 * 1024))} MB`;

// The recording to replay, from this page's own site only.
async function fetchReplay(path) {
  const dropped = droppedRecording(path);
  if (dropped) return dropped;
  const url = new URL(path, location.href);
  if (url.origin !== location.origin)
    throw new Error(`skyscree: ${path}: not replayed: only a file from this page's site can be`);
  const tooLarge = (size) => new Error(
    `skyscree: ${path}: not replayed: ${size}, more than the ${megabytes(largest)} a recording can have`);
  const abort = new AbortController();
  let response;
  try {
    response = await fetch(url, { signal: abort.signal });
  } catch (error) {
    throw new Error(`skyscree: ${path}: cannot read: the download failed`);
  }
  if (!response.ok)
    throw new Error(`skyscree: ${path}: cannot read: ${response.status} ${response.statusText}`);
  const announced = Number(response.headers.get("Content-Length") || 0);
  if (announced > largest) {
    abort.abort();
    throw tooLarge(megabytes(announced));
  }
  // Without a size announced, read no more than the reader takes.
  const pieces = [];
  let length = 0;
  const reader = response.body.getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (length > largest) {
        abort.abort();
        throw tooLarge(`over ${megabytes(largest)}`);
      }
      pieces.push(value);
    }
  } catch (error) {
    if (length > largest) throw error;
    throw new Error(`skyscree: ${path}: cannot read: the download broke off`);
  }
  return new Uint8Array(await new Blob(pieces).arrayBuffer());
}

// Puts the recording where the game opens it: path taken from the root folder.
function placeReplay(path, bytes) {
  const folders = [];
  const parts = path.split("/");
  const name = parts.pop();
  for (const part of parts) {
    if (part === "..") folders.pop();
    else if (part !== "" && part !== ".") {
      Module.FS_createPath("/" + folders.join("/"), part, true, true);
      folders.push(part);
    }
  }
  Module.FS_createDataFile("/" + folders.join("/"), name, bytes, true, false);
}

// The build this page belongs to and the size and sum of each of the game's files, as the
// build wrote them in: the page runs one build's files or none.
const build = document.querySelector('meta[name="skyscree-build"]').content;
const sums = {};
for (const entry of document.querySelector('meta[name="skyscree-files"]').content.split("; ")) {
  const [name, size, sum] = entry.split(" ");
  if (sum) sums[name] = { size: Number(size), sum };
}
// The game's files are asked for by build: a service worker answers with that build's.
const address = (name) => build ? `${name}?build=${build}` : name;
const kilobytes = (bytes) => `${Math.round(bytes / 1024).toLocaleString("en")} KB`;

// Whether bytes are the build's file: its size, and its SHA-256 sum where the browser
// can work it out (on https and on this machine).
async function ofThisBuild(bytes, name) {
  const wanted = sums[name];
  if (!wanted) return true;
  if (bytes.byteLength !== wanted.size) return false;
  if (!window.crypto || !crypto.subtle) return true;
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return "sha256-" + btoa(String.fromCharCode(...digest)) === wanted.sum;
}

class LoadError extends Error {}
class RunLinkError extends Error {}

let loaded = 0; // bytes downloaded so far
let expected = 0; // bytes the downloads announced
const progress = document.getElementById("progress");
async function download(name) {
  const cannot = "The game could not be loaded:";
  const again = "Reload the page to try again.";
  let response;
  try {
    response = await fetch(address(name));
  } catch (error) {
    throw new LoadError(`${cannot} downloading ${name} failed. Check the connection, then ${again.toLowerCase()}`);
  }
  if (!response.ok)
    throw new LoadError(`${cannot} ${name}: ${response.status} ${response.statusText}. ${again}`);
  const size = sums[name] ? sums[name].size : Number(response.headers.get("Content-Length"));
  expected += size;
  if (expected > 0) progress.max = expected;
  const reader = response.body.getReader();
  const pieces = [];
  let length = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      pieces.push(value);
      length += value.length;
      loaded += value.length;
      say(`Loading the game: ${Math.round(loaded / 1024)} KB so far…`);
      progress.value = loaded;
    }
  } catch (error) {
    throw new LoadError(`${cannot} the download of ${name} broke off at ${kilobytes(length)} of ` +
      `${kilobytes(size)}. Check the connection, then ${again.toLowerCase()}`);
  }
  const bytes = await new Blob(pieces).arrayBuffer();
  if (sums[name] && length < size)
    throw new LoadError(`${cannot} ${name} came cut short, ${kilobytes(length)} of ${kilobytes(size)}. ${again}`);
  if (!(await ofThisBuild(bytes, name)))
    throw new LoadError(`${cannot} the site's ${name} is of another version than this page. ${again}`);
  return bytes;
}

window.Module = {
  canvas: canvas,
  // Standard output holds a replay's verdict; standard error the game's one-line errors.
  print(text) {
    console.log(text);
    // A board's run that replays to its score needs no verdict of its own: the board's line
    // says whose game it was; anything else is said as the game says it.
    if (!text.startsWith(replayVerdict)) return;
    replayMatched = text.endsWith(replayMatches);
    say(watchingRun && replayMatched ? "" : text);
  },
  printErr(text) {
    console.error(text);
    if (text.startsWith("skyscree: ")) stop(addressLine(text), game.running ? "reload" : "plain");
  },
  onExit(code) {
    const wasRunning = game.running;
    game.running = false;
    progress.hidden = true;
    // SDL shrinks the canvas to nothing when it quits: the game's last picture, black,
    // stays in its place.
    if (wasRunning) {
      canvas.width = screenWidth;
      canvas.height = screenHeight;
      const context = canvas.getContext("2d");
      if (context) context.fillRect(0, 0, screenWidth, screenHeight);
    }
    if (game.stopped) return;
    if (!wasRunning) return stop(`The game did not start (status ${code}). Reload the page to try again.`, "reload");
    const given = new URLSearchParams(location.search);
    const replay = given.has("replay") || given.has("run");
    const verdict = status.textContent ? status.textContent + ". " : "";
    // EXIT on the menu: the session is over, and so is what its line said.
    if (!replay) boardLeft();
    offerAgain(replay ? verdict + "The replay has ended." : "You have left the game.", replay);
    if (replay)
      tell(events.replayEnded, { matched: replayMatched });
  },
  onAbort: failed,
  // The game's own notes: which screen shows, a game started and one lost. Page.js alone
  // hears them, and hands them on to the modules that care.
  onScreen(shown) {
    game.screen = screenNames[shown] || "";
    helpOnScreen(game.screen);
    offPlayScreen(game.screen);
  },
  onGameStart() {
    if (game.helping) wantHelp(false);
    watchGameStarted();
    boardGameStarted();
  },
  // A game lost, with the session's recording closed at its frame.
  onGameOver(score, level, frame, text) {
    watchGameOver(score, level);
    keepUnsent(score, level, frame, text);
    boardGameOver(score, level, frame, text);
  },
};


// ---- No game lost --------------------------------------------------------------------
// The closed recording of each game over is kept on this device at once, until it is
// handed to the board (which keeps it until sent), so that a reload or a crash loses no
// finished game: the next visit offers the newest one kept.
let unsent = null; // this session's latest finished game not yet handed to the board
function keepUnsent(score, level, frame, text) {
  const session = boardSession();
  if (!text || !session || !session.key) return;
  unsent = { session: session.key, token: session.token, board: session.board, score, level, frame, text,
    at: Date.now() };
  unsentStore((s) => s.put(unsent)).catch(() => {});
}

// The board has taken a game's run (sent, or kept to be sent): it is no longer unsent.
hear(events.runHanded, (session) => {
  if (unsent && unsent.session === session) unsent = null;
  unsentStore((s) => s.delete(session)).catch(() => {});
});

async function offerKept() {
  let kept = [];
  try {
    kept = await unsentStore((s) => s.getAll());
  } catch (error) {
    return; // no store on this device (a private window, say): nothing was kept
  }
  kept.sort((a, b) => b.at - a.at);
  if (kept.length && !(unsent && unsent.session === kept[0].session))
    boardOffer(kept[0]);
}

// Back from a hidden tab to the pause (screen.js): the line says when the time away has
// moved the session off its board, by the board's lateness rule (the time since the seed
// was given against the frames recorded, with the board's allowance).
hear(events.pausedAway, () => {
  const session = boardSession();
  const box = session && session.token && session.timeBox;
  if (game.stopped || !box) return;
  if (Date.now() - session.given <= Module._skyscreeRecordedFrames() * box.frameMs + box.lateMs) return;
  const board = boardLabel(session.board === boardWords.daily ? boardWords.daily : boardWords.ranked);
  status.textContent = `The time away has moved this session off ${board}: its games can count on ` +
    `${boardLabel(boardWords.open)}.`;
});

// Leaving asks first while a game is in play or paused, or a finished one is unsent: the
// browser's own question, once for any way out (a reload, a closed tab, the page's own
// buttons and links).
// The browser asks only on a page the player has touched, clicked or typed on (a pad does
// not count): elsewhere the page does not ask in vain.
window.addEventListener("beforeunload", (event) => {
  const screen = gameScreen();
  if (screen !== screens.Play && screen !== screens.Pause && !unsent) return;
  if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
  event.preventDefault();
  event.returnValue = "";
});
window.addEventListener("error", (event) => failed(event.error || event.message));
// A promise left rejected while the game runs is not the game's: it plays on.
window.addEventListener("unhandledrejection", (event) => {
  if (!game.running) failed(event.reason);
});

async function load() {
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function")
    return stop("This browser cannot run the game: it has no WebAssembly. A newer browser can.");
  const params = new URLSearchParams(location.search);
  let args;
  try {
    args = commandLine(params);
  } catch (error) {
    return stop(error.message, error instanceof RunLinkError ? "play" : "plain");
  }
  watchingRun = params.has("run");
  const replayPath = watchingRun ? runPath(params.get("run")) : params.get("replay");
  try {
    const replay = replayPath === null ? null : fetchReplay(replayPath);
    const compiled = download("skyscree.wasm").then((bytes) => WebAssembly.compile(bytes));
    const data = download("skyscree.data");
    // A game played is recorded for the board, its seed the board's unless the address has one,
    // or goes on with the game kept in play, which brings its own.
    const board = replay === null ? takeUpKept().then((kept) => boardArgs(params.has("seed"), kept)) : [];
    const [replayBytes, module, dataBytes, recordArgs] = await Promise.all([replay, compiled, data, board]);
    Module.arguments = takingUp() ? recordArgs : args.concat(recordArgs);
    Module.getPreloadedPackage = () => dataBytes;
    Module.instantiateWasm = (imports, done) => {
      WebAssembly.instantiate(module, imports).then((instance) => done(instance, module),
        (error) => stop(`The game could not be started (${error.message}). Reload the page to try again.`,
          "reload"));
      return {};
    };
    Module.preRun = [() => {
      if (replayBytes) placeReplay(replayPath, replayBytes);
      placeTakenUp();
      if (replayBytes) game.replayLength = replayBytes.length;
    }];
    Module.postRun = [() => {
      if (game.stopped) return;
      game.running = true;
      progress.hidden = true;
      tell(events.gameStarted);
      game.helping = replayPath === null;
      say(game.helping ? helpLine() : watchingRun ? "Replaying the board's recording of the run…"
        : `Replaying ${replayPath}…`);
      if (game.helping) offerKept();
      // The sound stays off while muted, whatever starts the browser's audio.
      const audio = Module.SDL2 && Module.SDL2.audioContext;
      if (audio) audio.addEventListener("statechange", applySound);
      // Runs after the game's own first frame: the moment the first picture is there.
      requestAnimationFrame(() => { game.firstFrameAt = performance.now(); });
    }];
  } catch (error) {
    if (error instanceof LoadError) return stop(error.message, "reload");
    // The board has no run by that link, or none it kept the recording of.
    if (watchingRun && error.message.startsWith("skyscree: ")) return stop(noSuchRun, "play");
    if (error.message.startsWith("skyscree: ")) return stop(error.message, "plain");
    return failed(error);
  }
  const script = document.createElement("script");
  script.src = address("skyscree.js");
  if (sums["skyscree.js"]) script.integrity = sums["skyscree.js"].sum;
  script.onerror = () => stop("The game could not be loaded: skyscree.js did not come, or is of another " +
    "version than this page. Reload the page to try again.", "reload");
  document.body.appendChild(script);
}
load();

// Once the game runs, its site's files are kept for playing without a network.
hear(events.gameStarted, () => {
  if (!("serviceWorker" in navigator)) return;
  // The worker keeps this page's build while the page is open.
  const tellWorker = () => navigator.serviceWorker.controller &&
    navigator.serviceWorker.controller.postMessage({ build });
  navigator.serviceWorker.addEventListener("controllerchange", tellWorker);
  tellWorker();
  navigator.serviceWorker.register("sw.js").catch(() => {});
});
