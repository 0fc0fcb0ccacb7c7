// The world board around the game. Before the game starts the page asks the score server
// for a seed token (the day's for ?daily=1), says which board the session plays for, and
// the game records the whole session; at each game lost the page offers to send the
// recording so far and shows what the server makes of it (send.js sends it, and keeps what
// cannot be sent yet on this device until it can). The line under the picture is about one
// game at a time: it clears when the next starts. The boards panel is panel.js's.
// Everything the server or a player wrote is shown as text, never as markup.
import { sessionRecordingPath, boardWords, runStates, apiPaths } from "./game-constants.js";
import { all, put, remove } from "./store.js";
import { boardLabel, nextDaily, when } from "./board-words.js";
import { send, sendKept, follow, tellRunsTo } from "./send.js";
import { connectPanel, panelAside, refreshPanel } from "./panel.js";
import { element, focusBackToGame, copyLinkButton, runLink } from "./elements.js";
import { watchedKey } from "./watch.js";
import { showMoment, endMoment } from "./moment.js";
import { events, tell, hear } from "./events.js";

const tokenWaitMs = 2500; // how long the game's start waits for a seed token at most
const bestKept = 10; // the player's own best games kept on this device
const nameKey = "skyscree-name";

const params = new URLSearchParams(location.search);
const watching = params.has("replay") || params.has("run");
// left: why the session has left its board for the open board ("outside play" or "too
// slow", by the board's rules of time), or null.
const session = { seed: null, token: null, board: null, day: null, key: null, left: null };
let lastGame = null; // the latest game lost in this session: score, level, frame, text
// What "Send" sends: the recording, its token (or none), its session, and the game's score
// and frame.
let offered = null;
let gamesStarted = 0; // games started on this page: a line is about the latest only
const pageId = `${Date.now()}-${Math.random()}`; // this page's, apart from an earlier visit's

const gameOver = element("span", { id: "game-over" });
const nameField = element("input", { id: "board-name", type: "text", maxLength: 64,
  placeholder: "Your name", autocomplete: "nickname", spellcheck: false });
nameField.value = localStorage.getItem(nameKey) || "";
nameField.addEventListener("input", () => localStorage.setItem(nameKey, nameField.value));
const submitButton = element("button", { id: "board-submit", type: "button" }, "Send to the board");
const offer = element("span", { id: "board-offer", hidden: true }, nameField, submitButton);
const runLine = element("span", { id: "run-state" });
const share = element("span", { id: "run-share" }); // Watch and Copy link for a run counted
// Hidden until there is something to say: the board the session plays for, as soon as it
// is known.
const line = element("div", { id: "board-line", hidden: true }, gameOver, offer,
  element("div", { id: "run-line" }, runLine, " ", share));
document.getElementById("status").after(line);
focusBackToGame(line);

function show() {
  if (!line.hidden) return;
  line.hidden = false;
  window.dispatchEvent(new Event("resize"));
}

function say(text) {
  runLine.textContent = text;
  share.replaceChildren();
  show();
}

// While the name field has the focus the keys are the field's (the page gives the game
// keys only while nothing of the page has the focus); Enter submits.
nameField.addEventListener("keydown", (event) => {
  if (event.key === "Enter") submitOffered();
});

// ---- The session: seed token, recording, game over ------------------------------------
async function fetchToken() {
  const daily = params.get("daily") === "1";
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), tokenWaitMs);
  try {
    const response = await fetch(daily ? apiPaths.daily : apiPaths.seeds, { method: "POST", signal: abort.signal });
    if (!response.ok) return null;
    const answer = await response.json();
    if (!Number.isInteger(answer.seed) || typeof answer.token !== "string") return null;
    return { seed: answer.seed, token: answer.token, board: daily ? boardWords.daily : boardWords.ranked,
      day: answer.day || null, given: Date.now(), timeBox: answer.timeBox || null,
      outsidePlay: answer.outsidePlay || null };
  } catch (error) {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

// The game's command line for a recorded session: the seed from the server's token, or
// one of the page's own when the board cannot be reached (unranked); none when the address
// gives one, which plays unranked. A game kept in play ({session, path}, resume.js) goes on
// in its own session, under its token: the game takes the seed from its recording.
export async function boardArgs(seedGiven, kept) {
  const token = seedGiven || kept ? null : await fetchToken();
  if (kept) Object.assign(session, kept.session);
  else if (token) Object.assign(session, token);
  else session.seed = seedGiven ? params.get("seed") : crypto.getRandomValues(new Uint32Array(1))[0];
  session.key = session.key || session.token || `unranked-${Date.now()}-${session.seed}`;
  if (!watching) {
    gameOver.textContent = sessionLine(seedGiven);
    show();
  }
  const record = ["--record", sessionRecordingPath];
  if (kept) return ["--resume", kept.path, ...record];
  return seedGiven ? record : ["--seed", String(session.seed), ...record];
}

// The session and its latest game lost; the browser checks ask it too (checks.js).
export const boardSession = () => ({ ...session, lastGame });

// A game starts: the line about the game before goes, its offer with it.
// Page.js hands on the game's notes of a game started and lost: the board hears them for a
// session it records (boardArgs), not for a replay.
export function boardGameStarted() {
  if (!session.key) return;
  endMoment();
  gamesStarted++;
  offered = null;
  offer.hidden = true;
  gameOver.textContent = "";
  runLine.textContent = "";
  share.replaceChildren();
}

// The session's time off play or away has moved it off its board: its games count on the
// open board from now on (offplay.js and the game over find it out).
export function leaveBoard(why) {
  if (!session.left) session.left = why;
}

// The player has left the game (EXIT): the line about its session goes.
export function boardLeft() {
  endMoment();
  line.hidden = true;
}

// The board this session's games count on, in words.
function sessionBoard() {
  if (session.left) return boardLabel(boardWords.open);
  if (session.board === boardWords.daily) return `the daily game of ${session.day}`;
  return boardLabel(session.token ? boardWords.ranked : boardWords.open);
}
const sendWords = (token, board, left) => "Send to " +
  boardLabel(left || !token ? boardWords.open : board === boardWords.daily ? board : boardWords.ranked);

// What the session plays for, said before its first game.
function sessionLine(seedGiven) {
  if (session.board === boardWords.ranked) return `This session plays for ${boardLabel(session.board)}.`;
  if (session.board === boardWords.daily)
    return `This session plays for the daily game of ${session.day}, a day of the board's clock in UTC; ` +
      `${nextDaily(session.day)}.`;
  const open = boardLabel(boardWords.open);
  if (seedGiven) return `A game of seed ${session.seed}, chosen in the address: your games can go on ${open}.`;
  return `The board cannot be reached: your games can still go on ${open}.`;
}

export function boardGameOver(score, level, frame, text) {
  if (!session.key) return;
  lastGame = { score, level, frame, text };
  offered = { text, token: session.token, session: session.key, score, frame };
  // A hidden tab plays no frames, so time away shows only as lateness, past the box.
  const box = session.token && session.timeBox;
  if (box && Date.now() - session.given > frame * box.frameMs + box.lateMs) leaveBoard("too slow");
  gameOver.textContent = `Game over: score ${score}, level ${level}, for ${sessionBoard()}`;
  if (session.left)
    gameOver.textContent += ` (this session left ` +
      `${boardLabel(session.board === boardWords.daily ? boardWords.daily : boardWords.ranked)}: ` +
      (session.left === "too slow" ? "time away" : "too long off the play screen") + ")";
  runLine.textContent = "";
  submitButton.textContent = sendWords(session.token, session.board, session.left);
  offer.hidden = !text;
  show();
  // The game's end over the picture until it is sent, played on past or dismissed.
  if (text) showMoment(line, { send: submitOffered, dismiss() {} });
  if (text) keepBest({ text, score, level, date: new Date().toISOString(), seed: Number(session.seed),
    board: session.board || "unranked", session: session.key, frame }).catch(() => {});
}

// The player's own games, the best few by score, kept on this device.
async function keepBest(game) {
  await put("best", game);
  const games = (await all("best")).sort((a, b) => b.score - a.score || a.key - b.key);
  for (const extra of games.slice(bestKept)) await remove("best", extra.key);
}

// A game finished on an earlier visit and kept unsent by the page, offered as at its game
// over: {session, token, score, level, text}.
export function boardOffer(game) {
  offered = { text: game.text, token: game.token, session: game.session, score: game.score, frame: game.frame };
  gameOver.textContent = `Your game not yet sent: score ${game.score}, level ${game.level}`;
  submitButton.textContent = sendWords(game.token, game.board, null);
  offer.hidden = false;
  show();
}

// ---- Sending runs ----------------------------------------------------------------------
function submitOffered() {
  if (!offered || !offered.text) return;
  const name = nameField.value.trim();
  if (!name) {
    say("Give a name for the board first.");
    nameField.focus();
    return;
  }
  // One run per session: a later game's longer recording takes the earlier one's place.
  const run = { session: offered.session, text: offered.text, name, token: offered.token, at: Date.now(),
    score: offered.score, frame: offered.frame, page: pageId, game: gamesStarted };
  // The keys go back to the game; the game is sent once.
  if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  endMoment();
  offer.hidden = true;
  // Said at once, so an earlier run's verdict never stands for this one.
  say("Sending your game…");
  send(run);
  // The page no longer counts the session's game as unsent: the run is kept until sent.
  tell(events.runHanded, run.session);
}

// Whether a line about a run sent still belongs under the picture: no game has started
// since it was sent from this page, or on this page for one sent on an earlier visit.
const current = (run) => (run.page === pageId ? run.game === gamesStarted : gamesStarted === 0);
tellRunsTo({
  tell(run, text) {
    if (current(run)) say(text);
  },
  // The same game may be sent again, with another name say.
  notTaken(run) {
    if (current(run) && offered) offer.hidden = false;
  },
  // A counted run's verdict offers to watch it and its link at once.
  decided(run) {
    refreshPanel();
    if (current(run) && run.state === "counted") share.replaceChildren(...shareButtons(run.id));
  },
});

// Watch and Copy link for a counted run.
function shareButtons(id) {
  const note = element("span", { className: "run-link" });
  const watch = element("button", { type: "button", className: "run-watch" }, "Watch");
  watch.onclick = () => { location.href = runLink(id); };
  return [watch, copyLinkButton(id, note, { className: "run-copy" }), note];
}

// A file of the player's own (dropped or from this device) may be sent to the open board
// once the replay has said it matches.
function offerWhileWatching() {
  const path = params.get("replay");
  const own = JSON.parse(sessionStorage.getItem(watchedKey) || "null");
  if (!own || own.path !== path) return;
  submitButton.textContent = sendWords(null, boardWords.open);
  offered = { text: own.text, token: null, session: own.session || `watched-${Date.now()}` };
  hear(events.replayEnded, ({ matched }) => {
    offer.hidden = !matched;
    if (!offer.hidden) show();
  });
}

// One of the player's own games, offered for the open board: sent at once when the name
// is known.
function sendOwn(game) {
  offered = { text: game.text, token: null, session: `own-${game.key}`, score: game.score };
  gameOver.textContent = `Your game of ${when(game.date).join(" ")}: score ${game.score}, level ${game.level}`;
  submitButton.textContent = sendWords(null, boardWords.open);
  offer.hidden = false;
  show();
  panelAside();
  if (!nameField.value.trim()) {
    say("Give a name for the board.");
    return nameField.focus();
  }
  submitOffered();
}

// ---- Start ---------------------------------------------------------------------------------
connectPanel({ sessionDay: () => (session.board === boardWords.daily && session.day) || null, sendOwn });
submitButton.onclick = submitOffered;
if (watching) offerWhileWatching();
// Runs left from an earlier visit: the unsent are sent, the unfinished followed again.
window.addEventListener("load", async () => {
  try {
    const runs = await all("runs");
    for (const run of runs) if (run.state === runStates.queued || run.state === runStates.checking) follow(run);
    if ((await all("pending")).length) {
      say("Sending the runs kept on this device…");
      sendKept();
    }
  } catch (error) {
    // No store on this device (a private window, say): nothing was kept.
  }
});
