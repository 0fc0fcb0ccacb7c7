// Watching a recording: one dropped on the page or chosen with its button, one of the
// player's own games, or a counted run of the board (?run=ID). While the game runs, its
// reader checks a dropped file first: one that is not a recording gets the reader's line in
// #status until the next key or touch, and the game goes on undisturbed. A good one, or any
// once the game has ended or failed, is kept for this tab and the page starts again to
// replay it, as ?replay= does with a file from the site; the game's reader has the last word.
// While a replay plays, the line under #status says whose game it is and offers faster
// watching; at its end it says whether the game replayed to its score, over its last picture.
import { game, gameRunning } from "./state.js";
import { showHelp } from "./help.js";
import { largestRecording, screenWidth, screenHeight, apiUnder, recordingEnd } from "./game-constants.js";
import { boardLabel } from "./board-words.js";
import { element, focusBackToGame, copyLinkButton } from "./elements.js";
import { events, hear } from "./events.js";

const status = document.getElementById("status");
const canvas = document.getElementById("canvas");
// The recording kept for watching in this tab: {path, text}, and a label for one of the
// player's own games.
export const watchedKey = "skyscree-watched";
const folder = "dropped/"; // where a kept recording seems to lie, for the replay's verdict
// A recording larger than the game's reader takes (largestRecording) is refused unread.

// The recording kept for path, as bytes, or null.
export function droppedRecording(path) {
  const kept = JSON.parse(sessionStorage.getItem(watchedKey) || "null");
  return kept && kept.path === path ? new TextEncoder().encode(kept.text) : null;
}

function problemWith(bytes) {
  const space = Module._skyscreeRecordingSpace(bytes.length);
  Module.HEAPU8.set(bytes, space);
  const answer = Module._skyscreeRecordingProblem();
  let end = answer;
  while (Module.HEAPU8[end] !== 0) end++;
  return new TextDecoder().decode(Module.HEAPU8.subarray(answer, end));
}

// A line about the file that gives way to the help line at the player's next action.
function tell(text) {
  status.textContent = text;
  for (const type of ["keydown", "touchend"])
    window.addEventListener(type, () => showHelp(), { once: true, capture: true });
}

async function watch(file) {
  const running = gameRunning();
  if (file.size > largestRecording)
    return tell(`skyscree: ${file.name}: not watched: ${Math.ceil(file.size / (1024 * 1024))} MB, ` +
      `more than the ${largestRecording / (1024 * 1024)} MB a recording can have`);
  const bytes = new Uint8Array(await file.arrayBuffer());
  const problem = running ? problemWith(bytes) : "";
  if (problem) return tell(`skyscree: ${file.name}:${problem}`);
  const path = folder + file.name.replace(/[^\w.-]/g, "_");
  try {
    sessionStorage.setItem(watchedKey, JSON.stringify({ path, text: new TextDecoder().decode(bytes) }));
  } catch (error) {
    return tell(`skyscree: ${file.name}: too large to keep for watching`);
  }
  location.search = "?replay=" + encodeURIComponent(path);
}

const chooser = document.getElementById("recording");
document.getElementById("watch").addEventListener("click", () => chooser.click());
chooser.addEventListener("change", () => {
  if (chooser.files.length) watch(chooser.files[0]);
  chooser.value = "";
});
window.addEventListener("dragover", (event) => event.preventDefault());
window.addEventListener("drop", (event) => {
  event.preventDefault();
  if (event.dataTransfer.files.length) watch(event.dataTransfer.files[0]);
});

// ---- Watching a replay -------------------------------------------------------------------
const params = new URLSearchParams(location.search);
const runId = params.get("run");
const replayPath = runId !== null ? apiUnder.runs + runId + recordingEnd : params.get("replay");

// The game's notes while a replay plays, which page.js hands on: a game started, a game
// lost. Each reads the frames run so far, the same at every pass of the same recording.
const heard = { started() {}, over() {} };
export const watchGameStarted = () => heard.started(Module._skyscreeFramesRun());
export const watchGameOver = (score, level) => heard.over(Module._skyscreeFramesRun(), score, level);


// A board's run is a whole session, of which the board counts the best game (the first of
// the best score). Watching it first replays the session unpaced and unseen to note where
// each game it plays to its end begins and ends, then loads again: the games before the one
// chosen (the one that counted, or the one before or after it) go by at full speed, the
// chosen one plays and the replay stops at its end. The notes are kept for this tab, by run
// and by the recording's length: a session's run may be replaced by its longer recording.
const gamesKey = "skyscree-run-games";
function keptGames() {
  const kept = JSON.parse(sessionStorage.getItem(gamesKey) || "null");
  return kept && kept.run === runId ? kept : null;
}
function keepGames(games, counted, chosen, length) {
  sessionStorage.setItem(gamesKey, JSON.stringify({ run: runId, games, counted, chosen, length }));
}

if (replayPath !== null) watchReplay();

// The line about the replay under #status, and its last picture kept.
function watchReplay() {
  // Whose game it is, as the line says it: "Ann's game", "your game", "the recording x.rec".
  let whose = `the recording ${replayPath.split("/").pop()}`;
  let score = null; // the score the recording claims, once known
  let started = false; // the game has started to replay
  let ended = false; // and has stopped since
  let speed = params.get("fast") === "1" ? 0 : 1; // the speed chosen for the game watched
  let held = false; // paused by the player
  const who = element("span", { id: "watching-who" }, `Watching ${whose}.`);
  const which = element("span", { id: "watching-game" });
  const speeds = element("span", { id: "watching-speed" }, " Speed:");
  const games = element("span", { id: "watching-games" });
  const copyNote = element("span", { id: "watching-link" });
  // Shown once the replay starts: an address the page refuses has no game to tell of.
  const line = element("div", { id: "watching", hidden: true }, who, " ", which, speeds, games);
  status.after(line);

  // The closing line of a recording's text gives the score of its last game.
  function closingScore(text) {
    const closing = /^end frames \d+ .*\bscore (\d+)\b/m.exec(text || "");
    return closing ? Number(closing[1]) : null;
  }

  const own = JSON.parse(sessionStorage.getItem(watchedKey) || "null");
  if (own && own.path === replayPath) {
    score = closingScore(own.text);
    if (own.label) whose = "your game";
    who.textContent = `Watching ${own.label || whose}` + (score === null ? "." : `: score ${score}.`);
  }

  // A counted run: its name, score and place from the board, and a link to it.
  async function tellRun() {
    let run = null;
    try {
      const response = await fetch(apiUnder.runs + encodeURIComponent(runId));
      if (response.ok) run = await response.json();
    } catch (error) {
      run = null;
    }
    if (!run || typeof run.name !== "string") return null;
    whose = `${run.name}'s game`;
    if (run.state !== "counted") {
      who.textContent = `Watching ${whose}: not on a board.`;
      return null;
    }
    score = run.score;
    const board = boardLabel(run.board);
    if (!ended && !noting)
      who.textContent = `Watching ${whose}: score ${run.score}, level ${run.level}, place ${run.place} on ${board}.`;
    return run;
  }

  // The session's games: noted on an unseen first pass, or known from it.
  const kept = runId === null ? null : keptGames();
  const noting = runId !== null && !kept ? [] : null; // the games noted so far on that pass
  const chosen = kept ? kept.games[kept.chosen] : null; // the game to watch
  let run = null;
  if (runId !== null) {
    line.append(" ", copyLinkButton(runId, copyNote, { id: "watching-copy" }), copyNote);
    run = tellRun();
  }
  if (noting) {
    canvas.classList.add("noting");
    who.textContent = "Finding the games of this session…";
    heard.started = (frame) => noting.push({ start: frame, end: null, score: 0, level: 0 });
    heard.over = (frame, score, level) => {
      const game = noting[noting.length - 1];
      if (game) Object.assign(game, { end: frame, score, level });
    };
  }
  if (chosen) {
    const number = `Game ${kept.chosen + 1} of ${kept.games.length}`;
    which.textContent = `Going to game ${kept.chosen + 1} of ${kept.games.length}…`;
    heard.started = (frame) => {
      if (frame !== chosen.start) return;
      setSpeed(speed);
      which.textContent = kept.chosen === kept.counted ? `${number}, the one that counted.`
        : kept.counted >= 0 ? `${number}; game ${kept.counted + 1} counted.` : `${number}.`;
    };
    heard.over = (frame) => {
      if (frame === chosen.end) stopHere();
    };
    if (kept.chosen > 0) games.append(" ", goTo("Previous game", kept.chosen - 1));
    if (kept.chosen < kept.games.length - 1) games.append(" ", goTo("Next game", kept.chosen + 1));
  }

  // Another game of the session, watched from a fresh load.
  function goTo(label, index) {
    const made = element("button", { type: "button", className: "game" }, label);
    made.onclick = () => {
      keepGames(kept.games, kept.counted, index, kept.length);
      location.reload();
    };
    return made;
  }

  // Faster watching runs more of the game's frames in each animation frame; the frames are
  // the same, and so is the verdict.
  const choices = [[1, "1×"], [2, "2×"], [4, "4×"], [0, "To the end"]];
  for (const [times, label] of choices) {
    const choice = element("button", { type: "button", className: "speed" }, label);
    choice.dataset.speed = String(times);
    choice.onclick = () => setSpeed(times);
    speeds.append(" ", choice);
  }
  const pause = element("button", { id: "watching-pause", type: "button" }, "Pause");
  pause.onclick = () => hold(!held);
  speeds.append(" ", pause);
  function setSpeed(times) {
    speed = times;
    if (!gameRunning()) return;
    Module._skyscreeWatchSpeed(times);
    for (const choice of speeds.querySelectorAll(".speed"))
      choice.classList.toggle("chosen", choice.dataset.speed === String(times));
  }
  speeds.querySelector(`[data-speed="${speed}"]`).classList.add("chosen");
  // A button clicked gives the keys back to the game, as the page's own do.
  focusBackToGame(line);

  // Paused and going on by the pause button or Space: the game's frames wait.
  function hold(on) {
    if (!gameRunning() || ended || held === on) return;
    held = on;
    Module._skyscreeWatchHold(on ? 1 : 0);
    pause.textContent = on ? "Go on" : "Pause";
  }
  window.addEventListener("keydown", (event) => {
    if (event.key !== " " || event.ctrlKey || event.altKey || event.metaKey) return;
    const focus = document.activeElement;
    if (focus && focus !== document.body && focus !== canvas) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (!event.repeat) hold(!held);
  }, true);

  // The last two pictures the game showed, copied as it shows them: the game shows a black
  // frame as it ends, and the page blanks the canvas after; the picture before is put back.
  // Once the game watched has ended, or while the games are noted, nothing more is shown.
  const pictures = [null, null];
  let latest = 0;
  let lastShown = false; // the game watched has ended: its last picture is shown
  const plainPut = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const ours = this.canvas === canvas;
    if (ours && (noting || lastShown)) return undefined;
    if (ours && image.width === screenWidth && image.height === screenHeight) {
      latest ^= 1;
      if (!pictures[latest]) pictures[latest] = new ImageData(screenWidth, screenHeight);
      pictures[latest].data.set(image.data);
    }
    const put = plainPut.call(this, image, ...rest);
    // The frame that ended the game watched: its picture, or the one before if it is black.
    if (ours && ended) {
      lastShown = true;
      showLastPicture();
    }
    return put;
  };
  const black = (picture) => picture.data.every((value, i) => i % 4 === 3 || value === 0);

  function showLastPicture() {
    const last = [pictures[latest], pictures[latest ^ 1]].find((picture) => picture && !black(picture));
    const context = canvas.getContext("2d");
    if (last && context) plainPut.call(context, last, 0, 0);
  }

  // The game watched has ended: its last picture (shown next, in the frame that ended it)
  // stays, and the frames stop.
  async function stopHere() {
    ended = true;
    Module._skyscreeWatchHold(1);
    speeds.remove();
    const name = whose.charAt(0).toUpperCase() + whose.slice(1);
    who.textContent = kept.chosen === kept.counted ? `${name} replayed to its score: ${chosen.score}.`
      : `${name}: game ${kept.chosen + 1} replayed to its end, score ${chosen.score}.`;
    const again = element("button", { type: "button" }, "Play again");
    again.onclick = () => { location.search = ""; };
    status.replaceChildren("The replay has ended. ", again);
    game.stopped = true;
  }

  // The replay's start, and its end: the game has stopped and the page has said how.
  hear(events.gameStarted, () => {
    // Notes of another recording of this run: found again.
    if (kept && kept.length !== game.replayLength) {
      sessionStorage.removeItem(gamesKey);
      return location.reload();
    }
    started = true;
    line.hidden = false;
    // Through the session's games before the one watched at full speed.
    if (noting || (chosen && chosen.start > 1)) Module._skyscreeWatchSpeed(0);
    else if (speed !== 1) setSpeed(speed);
  });
  hear(events.replayEnded, async ({ matched }) => {
    if (!started || ended) return;
    if (noting) {
      // The first game of the best score counted; the page loads again to watch it.
      const counted = await run;
      const finished = noting.filter((game) => game.end !== null);
      const best = counted ? finished.findIndex((game) => game.score === counted.score) : -1;
      if (finished.length) {
        keepGames(finished, best, Math.max(best, 0), game.replayLength);
        return location.reload();
      }
      canvas.classList.remove("noting");
    }
    ended = true;
    showLastPicture();
    speeds.remove();
    const name = whose.charAt(0).toUpperCase() + whose.slice(1);
    who.textContent = matched
      ? `${name} replayed to its score` + (score === null ? "." : `: ${score}.`)
      : `${name} did not replay to its score` + (score === null ? "." : ` of ${score}.`);
  });
}
