// Watching a recording: one dropped on the page or chosen with its button, one of the
// player's own games, or a counted run of the board (?run=ID). While the game runs, its
// reader checks a dropped file first: one that is not a recording gets the reader's line in
// #status until the next key or touch, and the game goes on undisturbed. A good one, or any
// once the game has ended or failed, is kept for this tab and the page starts again to
// replay it, as ?replay= does with a file from the site; the game's reader has the last word.
// While a replay plays, the line under #status says whose game it is and offers faster
// watching; at its end it says whether the game replayed to its score, over its last picture.
import { gameRunning } from "./state.js";
import { showHelp } from "./help.js";
import { largestRecording, screenWidth, screenHeight } from "./game-constants.js";
import { boardLabel } from "./board-words.js";
import { element, focusBackToGame } from "./elements.js";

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
const replayPath = runId !== null ? `/api/runs/${runId}.rec` : params.get("replay");
if (replayPath !== null) watchReplay();

// The line about the replay under #status, and its last picture kept.
function watchReplay() {
  // Whose game it is, as the line says it: "Ann's game", "your game", "the recording x.rec".
  let whose = `the recording ${replayPath.split("/").pop()}`;
  let score = null; // the score the recording claims, once known
  let started = false; // the game has started to replay
  let ended = false; // and has stopped since
  const who = element("span", { id: "watching-who" }, `Watching ${whose}.`);
  const speeds = element("span", { id: "watching-speed" }, " Speed:");
  const copyNote = element("span", { id: "watching-link" });
  // Shown once the replay starts: an address the page refuses has no game to tell of.
  const line = element("div", { id: "watching", hidden: true }, who, speeds);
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
      const response = await fetch(`/api/runs/${encodeURIComponent(runId)}`);
      if (response.ok) run = await response.json();
    } catch (error) {
      run = null;
    }
    if (!run || typeof run.name !== "string") return;
    whose = `${run.name}'s game`;
    if (run.state !== "counted") {
      who.textContent = `Watching ${whose}: not on a board.`;
      return;
    }
    score = run.score;
    const board = boardLabel(run.board);
    if (!ended)
      who.textContent = `Watching ${whose}: score ${run.score}, level ${run.level}, place ${run.place} on ${board}.`;
  }

  if (runId !== null) {
    const link = `${location.origin}${location.pathname}?run=${encodeURIComponent(runId)}`;
    const copy = element("button", { id: "watching-copy", type: "button" }, "Copy link");
    copy.onclick = async () => {
      try {
        await navigator.clipboard.writeText(link);
        copyNote.textContent = ` Link copied: ${link}`;
      } catch (error) {
        copyNote.textContent = ` The link: ${link}`;
      }
    };
    line.append(" ", copy, copyNote);
    tellRun();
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
  function setSpeed(times) {
    if (!gameRunning()) return;
    Module._skyscreeWatchSpeed(times);
    for (const choice of speeds.querySelectorAll("button"))
      choice.classList.toggle("chosen", choice.dataset.speed === String(times));
  }
  // fast=1 in the address starts at "To the end".
  speeds.querySelector(`[data-speed="${params.get("fast") === "1" ? 0 : 1}"]`).classList.add("chosen");
  // A button clicked gives the keys back to the game, as the page's own do.
  focusBackToGame(line);

  // The last two pictures the game showed, copied as it shows them: the game shows a black
  // frame as it ends, and the page blanks the canvas after; the picture before is put back.
  const pictures = [null, null];
  let latest = 0;
  const plainPut = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    if (this.canvas === canvas && !ended && image.width === screenWidth && image.height === screenHeight) {
      latest ^= 1;
      if (!pictures[latest]) pictures[latest] = new ImageData(screenWidth, screenHeight);
      pictures[latest].data.set(image.data);
    }
    return plainPut.call(this, image, ...rest);
  };
  const black = (picture) => picture.data.every((value, i) => i % 4 === 3 || value === 0);

  function showLastPicture() {
    const last = [pictures[latest], pictures[latest ^ 1]].find((picture) => picture && !black(picture));
    const context = canvas.getContext("2d");
    if (last && context) plainPut.call(context, last, 0, 0);
  }

  // The replay's end: the game has stopped and the page has said how.
  window.addEventListener("gamestarted", () => {
    started = true;
    line.hidden = false;
  });
  window.addEventListener("replayended", (event) => {
    if (!started || ended) return;
    ended = true;
    showLastPicture();
    speeds.remove();
    const matched = event.detail.matched;
    const name = whose.charAt(0).toUpperCase() + whose.slice(1);
    who.textContent = matched
      ? `${name} replayed to its score` + (score === null ? "." : `: ${score}.`)
      : `${name} did not replay to its score` + (score === null ? "." : ` of ${score}.`);
  });
}
