// The boards panel: the ranked, daily and open boards and the player's own best games,
// each watchable, beside the picture where the window is wide enough and behind its button
// elsewhere; it keeps itself current while it shows.
import { all } from "./store.js";
import { ask, reasonWords } from "./send.js";
import { boardLabel, nextDaily, when } from "./board-words.js";
import { boardWords, runStates, apiUnder } from "./game-constants.js";
import { element, focusBackToGame } from "./elements.js";
import { watchedKey } from "./watch.js";

const refreshMs = 30000; // between refreshes of the boards panel while it shows

// What the panel asks of the board's line (board.js sets it): the day of the session's daily
// game, if it plays one, and how one of the player's own games is offered to the open board.
const hooks = { sessionDay: () => null, sendOwn() {} };
export function connectPanel(given) {
  Object.assign(hooks, given);
}

const boardsButton = element("button", { id: "boards-button", type: "button" }, "Boards");
document.getElementById("tools").append(boardsButton);
const dailyButton = element("button", { id: "daily-button", type: "button" }, "Play the daily game");
dailyButton.onclick = () => { location.search = "?daily=1"; };

const tabs = element("div", { className: "tabs" });
const table = element("table", { id: "boards-table" });
const boardNote = element("p", { id: "boards-note" });
const closeButton = element("button", { id: "boards-close", type: "button" }, "Close");
const panel = element("aside", { id: "boards" }, element("h2", {}, "Boards", closeButton),
  tabs, boardNote, table, dailyButton);
document.body.append(panel);
focusBackToGame(panel);

// The width the panel takes from the picture's room where it stands beside it (the line's
// room is the page's, kept under the picture from the start).
export function dockedWidth() {
  const docked = getComputedStyle(panel).position === "fixed" && panel.classList.contains("docked");
  return docked ? panel.offsetWidth : 0;
}

// A board's run by its link; one of the player's own games kept for this tab.
function watchRun(id) {
  location.search = "?run=" + encodeURIComponent(id);
}
function watchOwn(game) {
  const label = `your game of ${when(game.date).join(" ")}`;
  const path = `mine/${game.key}.rec`;
  sessionStorage.setItem(watchedKey, JSON.stringify({ path, text: game.text, label, session: `own-${game.key}` }));
  location.search = "?replay=" + encodeURIComponent(path);
}

const today = () => new Date().toISOString().slice(0, 10);
const boards = [[boardWords.ranked, "Ranked"], [boardWords.daily, "Daily"], [boardWords.open, "Open"],
  ["mine", "Mine"]];
let shownBoard = boardWords.ranked;
for (const [board, label] of boards) {
  const tab = element("button", { type: "button", className: "tab" }, label);
  tab.dataset.board = board;
  tab.onclick = () => showBoard(board);
  tabs.append(tab);
}

// A table's head: its columns by their classes (their widths in board.css) and words.
function head(columns) {
  return element("tr", {}, ...columns.map(([name, words]) => element("th", { className: name }, words)));
}
const boardColumns = [["place", "#"], ["name", "Name"], ["score", "Score"], ["level", "Level"], ["date", "Date"],
  ["watch", ""]];
const mineColumns = [["when", "When"], ["name", "Name"], ["score", "Score"], ["standing", ""]];

// Cells of text, or of a list of texts and elements, in the columns given; a cell of text
// has the whole of it in its title, for when it is cut.
function row(columns, cells, actions, mine) {
  const tr = element("tr", { className: mine ? "mine" : "" });
  cells.forEach((cell, i) => {
    const parts = [].concat(cell).map((part) => (part instanceof Node ? part : String(part)));
    const title = parts.every((part) => typeof part === "string") ? parts.join("") : "";
    tr.append(element("td", { className: columns[i][0], title }, ...parts));
  });
  tr.append(element("td", { className: "actions" }, ...actions));
  return tr;
}

function button(label, action) {
  const made = element("button", { type: "button" }, label);
  made.onclick = action;
  return made;
}

async function showBoard(board) {
  // Another tab: nothing of the one before stays under it while the board is asked.
  if (board !== shownBoard) table.replaceChildren(element("caption", {}, "Asking the board…"));
  shownBoard = board;
  for (const tab of tabs.children) tab.classList.toggle("chosen", tab.dataset.board === board);
  if (board === "mine") return showMine();
  const day = hooks.sessionDay() || today();
  const path = board === boardWords.daily ? `${board}/${day}` : board;
  boardNote.textContent = board === boardWords.open
    ? "Any recording that replays to its score; not time-boxed."
    : board === boardWords.ranked
    ? "Counted: replays to its score, on a seed nobody knew before, played in about real time."
    : `The daily game of ${day}, a day of the board's clock in UTC: one seed for everyone; ${nextDaily(day)}.`;
  let runs;
  try {
    const reply = await ask("GET", `${apiUnder.boards}${path}?limit=50`);
    if (!reply.response.ok) throw new Error(reply.answer.error || reply.response.status);
    runs = reply.answer.runs || [];
  } catch (error) {
    if (shownBoard === board) table.replaceChildren(element("caption", {}, "The board cannot be reached now."));
    return;
  }
  const mine = new Set((await all("runs").catch(() => [])).map((run) => run.id));
  if (shownBoard !== board) return;
  table.replaceChildren(head(boardColumns), ...runs.map((run) => row(boardColumns,
    [run.place, run.name, run.score, run.level, String(run.date || "").slice(0, 10)],
    [button("Watch", () => watchRun(run.id))], mine.has(run.id))));
  if (!runs.length) table.append(element("caption", {}, "No runs yet."));
}

// The run a game was last sent in: its session's, sent with this game in it, or the game's
// own, sent alone.
function sentIn(game, runs) {
  return runs.find((run) => run.session === `own-${game.key}` ||
    (game.session !== undefined && run.session === game.session && run.frame >= game.frame));
}

// Where a game of the player's stands now, from what the board says of its run now (null
// when it cannot be reached): a session counts its best game, the first of its best score,
// among the games of the recording that counted.
function standing(game, games, run, now) {
  if (!now) return "Sent; the board cannot be reached now";
  if (now.state === runStates.refused) return `Counted on no board: ${reasonWords(now.reason)}`;
  if (now.state !== runStates.counted) return "Sent, waiting to be checked";
  const within = run.session === `own-${game.key}` || game.frame === undefined ||
    game.frame <= (run.countedFrame ?? run.frame);
  if (!within) {
    if (now.extension && now.extension.state === runStates.refused)
      return `Counted on no board: ${reasonWords(now.extension.reason)}`;
    return "Sent, waiting to be checked";
  }
  const first = games.find((other) => other.session === game.session && other.score === now.score &&
    (run.session === `own-${other.key}` || other.frame <= (run.countedFrame ?? run.frame)));
  if (game.score === now.score && (!first || first === game || run.session === `own-${game.key}`))
    return `On ${boardLabel(now.board)}, place ${now.place}`;
  return `Counted on no board: its session counts its best game, ${now.score}`;
}

async function showMine() {
  boardNote.textContent = "Your best games, kept on this device, and where each stands now.";
  const games = (await all("best").catch(() => [])).sort((a, b) => b.score - a.score || a.key - b.key);
  const runs = await all("runs").catch(() => []);
  // What the board says of each run sent now, asked each time the panel shows.
  const sent = new Map(games.map((game) => [game.key, sentIn(game, runs)]));
  const now = new Map();
  await Promise.all([...new Set([...sent.values()].filter(Boolean).map((run) => run.id))].map(async (id) => {
    try {
      const reply = await ask("GET", apiUnder.runs + encodeURIComponent(id));
      if (reply.response.ok) now.set(id, reply.answer);
    } catch (error) {
      // Said as "cannot be reached" below.
    }
  }));
  if (shownBoard !== "mine") return;
  table.replaceChildren(head(mineColumns), ...games.map((game) => {
    const run = sent.get(game.key);
    const actions = [button("Watch", () => watchOwn(game))];
    if (run) actions.push(element("span", { className: "counted" }, standing(game, games, run, now.get(run.id) || null)));
    else actions.push(button(`Send to ${boardLabel(boardWords.open)}`, () => hooks.sendOwn(game)));
    const [date, time] = when(game.date);
    return row(mineColumns, [[date, element("br"), time], run ? run.name : "—", game.score], actions, false);
  }));
  if (!games.length) table.append(element("caption", {}, "No games yet."));
}

// The player's own game is on its way to the board: the panel steps aside unless it stands
// beside the picture.
export function panelAside() {
  if (!panel.classList.contains("docked")) openPanel(false);
}

// Shown again, where it shows, with what the board has now.
export function refreshPanel() {
  if (panelShown()) showBoard(shownBoard);
}

export function openPanel(open) {
  panel.classList.toggle("open", open);
  if (open) showBoard(shownBoard);
}
export const panelShown = () => panel.classList.contains("open") || panel.classList.contains("docked");
// Runs other players sent show while the panel is in sight.
setInterval(() => {
  if (panelShown() && !document.hidden) showBoard(shownBoard);
}, refreshMs);
document.addEventListener("visibilitychange", () => {
  if (panelShown() && !document.hidden) showBoard(shownBoard);
});
boardsButton.onclick = () => openPanel(!panel.classList.contains("open"));
closeButton.onclick = () => openPanel(false);
// Beside the picture where the window is wide enough; behind its button elsewhere.
const wide = matchMedia("(min-width: 1100px) and (min-height: 500px)");
function dock() {
  panel.classList.toggle("docked", wide.matches);
  if (wide.matches) showBoard(shownBoard);
  window.dispatchEvent(new Event("resize"));
}
wide.addEventListener("change", dock);
panel.hidden = false;
dock();
