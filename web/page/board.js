"use strict";
// The world board around the game. Before the game starts the page asks the score server
// for a seed token (the day's for ?daily=1), says which board the session plays for, and
// the game records the whole session; at each game lost the page offers to send the
// recording so far, shows what the server makes of it, and keeps what cannot be sent yet on
// this device until it can. The line under the picture is about one game at a time: it clears
// when the next starts. The boards panel lists the ranked, daily and open boards and the
// player's own best games, each watchable, and keeps itself current while it shows.
// Everything the server or a player wrote is shown as text, never as markup.
(function () {
  const recordingPath = "/session.rec"; // where the game records the session (its own constant)
  const tokenWaitMs = 2500; // how long the game's start waits for a seed token at most
  const pollMs = 700; // between the first questions about a run being checked
  const longestPollMs = 5000; // the longest wait between them, as the wait grows
  const followMs = 10 * 60 * 1000; // how long a page asks after one run before it leaves off
  const refreshMs = 30000; // between refreshes of the boards panel while it shows
  const retryMs = 10000; // between tries to send kept runs, unless the server says otherwise
  const bestKept = 10; // the player's own best games kept on this device
  const nameKey = "skyscree-name";
  const watchedKey = "skyscree-watched"; // the recording kept for watching (watch.js)

  // The server's words for a run (server/README.md lists them), in plain words: a run
  // waiting, the reasons for refusing one, and the notes on one counted on the open board
  // instead (which are also the reasons a session's later games may not count).
  const states = {
    "queued": "Your game waits its turn to be checked…",
    "checking": "Your game is being replayed and checked…",
  };
  const reasons = {
    "bad token": "its seed token is not one this board gave out, is for another seed, or its " +
      "session already sent a recording this one does not go on from",
    "version": "it was recorded by a version of the game whose rules the board does not check",
    "differs": "replayed, it does not end as it says it did",
    "cut short": "the recording stops before its end was written",
    "no finished game": "it holds no game played to its last life",
    "too fast": "it holds more play than the time since its seed was given out allows",
    "copy": "a game in it was counted already, in another run, and a game counts once",
  };
  const notes = {
    "too slow": "it was sent more than 10 minutes after its play could have ended",
    "outside play": "it spent too long off the play screen (5 minutes at a time or 20 in all)",
    "expired": "it was sent more than a week after its seed was given out",
  };
  const boardNames = { ranked: "the ranked board", open: "the open board" };

  const params = new URLSearchParams(location.search);
  const watching = params.has("replay") || params.has("run");
  const session = { seed: null, token: null, board: null, day: null, key: null };
  let lastGame = null; // the latest game lost in this session: score, level, frame, text
  // What "Send" sends: the recording, its token (or none), its session, and the game's score
  // and frame.
  let offered = null;
  let gamesStarted = 0; // games started on this page: a line is about the latest only
  const pageId = `${Date.now()}-${Math.random()}`; // this page's, apart from an earlier visit's
  let retryTimer = 0;

  // ---- The device's store (IndexedDB) ------------------------------------------------
  // pending: runs waiting to be sent; runs: runs sent, with what the server said of them;
  // best: the player's own best games, recordings included.
  let opened = null;
  function store() {
    if (!opened) {
      opened = new Promise((resolve, reject) => {
        const request = indexedDB.open("skyscree-board", 1);
        request.onupgradeneeded = () => {
          const db = request.result;
          db.createObjectStore("pending", { keyPath: "session" });
          db.createObjectStore("runs", { keyPath: "id" });
          db.createObjectStore("best", { keyPath: "key", autoIncrement: true });
        };
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    }
    return opened;
  }

  async function kept(name, change) {
    const db = await store();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction(name, change ? "readwrite" : "readonly");
      let answer;
      const request = change ? change(transaction.objectStore(name)) : transaction.objectStore(name).getAll();
      if (request) request.onsuccess = () => { answer = request.result; };
      transaction.oncomplete = () => resolve(answer);
      transaction.onerror = () => reject(transaction.error);
    });
  }
  const all = (name) => kept(name, null);
  const put = (name, value) => kept(name, (s) => s.put(value));
  const remove = (name, key) => kept(name, (s) => s.delete(key));

  // ---- Elements --------------------------------------------------------------------------
  function element(tag, attributes, ...children) {
    const made = document.createElement(tag);
    Object.assign(made, attributes || {});
    for (const child of children) made.append(child);
    return made;
  }

  const gameOver = element("span", { id: "game-over" });
  const nameField = element("input", { id: "board-name", type: "text", maxLength: 64,
    placeholder: "Your name", autocomplete: "nickname", spellcheck: false });
  nameField.value = localStorage.getItem(nameKey) || "";
  nameField.addEventListener("input", () => localStorage.setItem(nameKey, nameField.value));
  const submitButton = element("button", { id: "board-submit", type: "button" }, "Send to the board");
  const offer = element("span", { id: "board-offer", hidden: true }, nameField, submitButton);
  const runLine = element("div", { id: "run-state" });
  // Hidden until there is something to say: the board the session plays for, as soon as it
  // is known.
  const line = element("div", { id: "board-line", hidden: true }, gameOver, offer, runLine);
  document.getElementById("status").after(line);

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

  // A button clicked or tapped gives the focus back to the game, as the page's own do.
  for (const area of [line, panel]) {
    area.addEventListener("click", (event) => {
      const button = event.target.closest("button");
      if (button && event.detail > 0) button.blur();
    });
  }

  function show() {
    if (!line.hidden) return;
    line.hidden = false;
    window.dispatchEvent(new Event("resize"));
  }

  function say(text) {
    runLine.textContent = text;
    show();
  }

  // While the name field has the focus the keys are the field's (the page gives the game
  // keys only while nothing of the page has the focus); Enter submits.
  nameField.addEventListener("keydown", (event) => {
    if (event.key === "Enter") submitOffered();
  });

  // The picture's room less this line and, where the panel stands beside it, the panel.
  const plainRoom = window.pictureRoom ||
    (() => [window.innerWidth, window.innerHeight - document.getElementById("status").offsetHeight - 16]);
  window.pictureRoom = function () {
    const [width, height] = plainRoom();
    const docked = getComputedStyle(panel).position === "fixed" && panel.classList.contains("docked");
    // The line's room is the page's, kept under the picture from the start (page.js).
    return [width - (docked ? panel.offsetWidth : 0), height];
  };

  // ---- The session: seed token, recording, game over ------------------------------------
  async function ask(method, path, body) {
    const response = await fetch(path, { method, body, headers: body ? { "Content-Type": "text/plain" } : {} });
    let answer = {};
    try {
      answer = await response.json();
    } catch (error) {
      answer = {};
    }
    return { response, answer };
  }

  async function fetchToken() {
    const daily = params.get("daily") === "1";
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), tokenWaitMs);
    try {
      const response = await fetch(daily ? "/api/daily" : "/api/seeds", { method: "POST", signal: abort.signal });
      if (!response.ok) return null;
      const answer = await response.json();
      if (!Number.isInteger(answer.seed) || typeof answer.token !== "string") return null;
      return { seed: answer.seed, token: answer.token, board: daily ? "daily" : "ranked", day: answer.day || null,
        given: Date.now(), timeBox: answer.timeBox || null };
    } catch (error) {
      return null;
    } finally {
      clearTimeout(timer);
    }
  }

  // The game's command line for a recorded session: the seed from the server's token, or
  // one of the page's own when the board cannot be reached (unranked); none when the address
  // gives one, which plays unranked.
  window.boardArgs = async function (seedGiven) {
    const token = seedGiven ? null : await fetchToken();
    if (token) Object.assign(session, token);
    else session.seed = seedGiven ? params.get("seed") : crypto.getRandomValues(new Uint32Array(1))[0];
    session.key = session.token || `unranked-${Date.now()}-${session.seed}`;
    Module.onGameOver = onGameOver;
    // The game's note that a game starts, beside the page's own use of it.
    const before = Module.onGameStart;
    Module.onGameStart = (...args) => {
      if (before) before(...args);
      window.boardGameStarted();
    };
    if (!watching) {
      gameOver.textContent = sessionLine(seedGiven);
      show();
    }
    const record = ["--record", recordingPath];
    return seedGiven ? record : ["--seed", String(session.seed), ...record];
  };

  window.boardSession = () => ({ ...session, lastGame });

  // A game starts: the line about the game before goes, its offer with it.
  window.boardGameStarted = function () {
    gamesStarted++;
    offered = null;
    offer.hidden = true;
    gameOver.textContent = "";
    runLine.textContent = "";
  };

  // The board of a run, as the server names it ("daily/DAY" for a day's).
  function boardLabel(board) {
    if (board && board.startsWith("daily/")) return `the daily board of ${board.slice(6)}`;
    return boardNames[board] || "the board";
  }
  window.boardLabel = boardLabel;

  // The board this session's games are sent to, in words.
  function sessionBoard() {
    if (session.board === "daily") return `the daily game of ${session.day}`;
    return session.token ? "the ranked board" : "the open board";
  }
  const sendWords = (token, board) => board === "daily" ? "Send to the daily board"
    : token ? "Send to the ranked board" : "Send to the open board";

  // What the session plays for, said before its first game.
  function sessionLine(seedGiven) {
    if (session.board === "ranked") return "This session plays for the ranked board.";
    if (session.board === "daily")
      return `This session plays for the daily game of ${session.day}, a day of the board's clock in UTC; ` +
        `${nextDaily(session.day)}.`;
    if (seedGiven) return `A game of seed ${session.seed}, chosen in the address: your games can go on the open board.`;
    return "The board cannot be reached: your games can still go on the open board.";
  }

  // The daily game changes at midnight UTC: when that is from now, and in the player's own time.
  function nextDaily(day) {
    const ms = Date.parse(`${day}T00:00:00Z`) + 24 * 3600 * 1000 - Date.now();
    if (!(ms > 0)) return "the next daily game has begun";
    const minutes = Math.ceil(ms / 60000);
    const at = new Date(Date.now() + ms);
    const clock = `${String(at.getHours()).padStart(2, "0")}:${String(at.getMinutes()).padStart(2, "0")}`;
    const hours = Math.floor(minutes / 60);
    const left = hours ? `${hours} h ${minutes % 60} min` : `${minutes} min`;
    return `next daily game in ${left}, at ${clock} your time`;
  }

  function onGameOver(score, level, frame, text) {
    lastGame = { score, level, frame, text };
    offered = { text, token: session.token, session: session.key, score, frame };
    gameOver.textContent = `Game over: score ${score}, level ${level}, for ${sessionBoard()}`;
    runLine.textContent = "";
    // A hidden tab plays no frames, so time away shows only as lateness, past the box.
    const box = session.token && session.timeBox;
    if (box && Date.now() - session.given > frame * box.frameMs + box.lateMs)
      gameOver.textContent += ". Time away has moved this session off the " +
        (session.board === "daily" ? "daily" : "ranked") + " board: it can count on the open board";
    submitButton.textContent = sendWords(session.token, session.board);
    offer.hidden = !text;
    show();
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
  window.boardOffer = function (game) {
    offered = { text: game.text, token: game.token, session: game.session, score: game.score, frame: game.frame };
    gameOver.textContent = `Your game not yet sent: score ${game.score}, level ${game.level}`;
    submitButton.textContent = sendWords(game.token, game.board);
    offer.hidden = false;
    show();
  };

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
    offer.hidden = true;
    send(run, true);
    // The page no longer counts the session's game as unsent: the run is kept until sent.
    window.dispatchEvent(new CustomEvent("runhanded", { detail: run.session }));
  }

  function runAddress(run) {
    const query = new URLSearchParams({ name: run.name });
    if (run.token) query.set("token", run.token);
    return "/api/runs?" + query;
  }

  // Whether a line about a run sent still belongs under the picture: no game has started
  // since it was sent from this page, or on this page for one sent on an earlier visit.
  const current = (run) => (run.page === pageId ? run.game === gamesStarted : gamesStarted === 0);
  function sayOf(run, text) {
    if (current(run)) say(text);
  }

  // Kept first, so that a reload or a failure loses nothing; let go once the server has it.
  async function send(run, fresh) {
    // Said at once, so an earlier run's verdict never stands for this one.
    if (fresh) say("Sending your game…");
    try {
      await put("pending", run);
    } catch (error) {
      // Without a store the run is still sent; only keeping it fails.
    }
    let reply;
    try {
      reply = await ask("POST", runAddress(run), run.text);
    } catch (error) {
      return keep(run, "the board cannot be reached", retryMs);
    }
    const { response, answer } = reply;
    if (response.status === 429 || response.status === 503) {
      const wait = Number(response.headers.get("Retry-After"));
      const why = response.status === 429 ? "the board asks for a pause" : "the board is busy";
      return keep(run, why, Number.isFinite(wait) && wait > 0 ? wait * 1000 : retryMs);
    }
    if (response.status >= 500) return keep(run, "the board had a fault", retryMs);
    await remove("pending", run.session).catch(() => {});
    if (response.status !== 202 || typeof answer.id !== "string") {
      const why = typeof answer.error === "string" ? answer.error.replace(/\.$/, "") : `the board answered ${response.status}`;
      sayOf(run, `Not sent: ${why}.`);
      // The same game may be sent again, with another name say.
      if (current(run) && offered) offer.hidden = false;
      return;
    }
    // The session's run so far: one id for a token's session, whose counted games stay counted.
    const sent = await all("runs").catch(() => []);
    for (const old of sent.filter((r) => r.session === run.session && r.id !== answer.id))
      await remove("runs", old.id).catch(() => {});
    const before = sent.find((r) => r.id === answer.id);
    const record = { id: answer.id, session: run.session, name: run.name, state: answer.state || "queued",
      at: Date.now(), gameScore: run.score, frame: run.frame, page: run.page, game: run.game,
      countedFrame: before ? before.countedFrame : undefined };
    await put("runs", record).catch(() => {});
    follow(record);
  }

  function keep(run, why, wait) {
    sayOf(run, `Kept on this device: ${why}. It will be sent when the board can be reached.`);
    clearTimeout(retryTimer);
    retryTimer = setTimeout(sendKept, wait);
  }

  async function sendKept() {
    clearTimeout(retryTimer);
    let waiting = [];
    try {
      waiting = await all("pending");
    } catch (error) {
      return;
    }
    for (const run of waiting) await send(run, false);
  }
  window.addEventListener("online", sendKept);

  // Asks after a run until the server has decided, and tells each step; asking less often
  // as the wait grows, and leaving off after a while (a reload asks again).
  async function follow(record) {
    const began = Date.now();
    let wait = pollMs;
    for (;;) {
      let answer = null;
      try {
        const reply = await ask("GET", `/api/runs/${record.id}`);
        if (reply.response.ok) answer = reply.answer;
      } catch (error) {
        answer = null;
      }
      if (answer && answer.state) {
        Object.assign(record, answer);
        const extending = answer.extension && answer.extension.state !== "refused";
        const decided = (answer.state === "counted" || answer.state === "refused") && !extending;
        // The games up to this recording's count once it counts, and stay counted.
        if (decided && answer.state === "counted" && !answer.extension) record.countedFrame = record.frame;
        await put("runs", record).catch(() => {});
        if (decided) break;
        sayOf(record, states[extending ? answer.extension.state : answer.state] || states.queued);
      }
      if (Date.now() - began > followMs) {
        sayOf(record, "Your game is still waiting to be checked: the page asks again at your next visit.");
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, wait));
      wait = Math.min(wait * 1.5, longestPollMs);
    }
    sayOf(record, verdict(record));
    if (panelShown()) showBoard(shownBoard);
  }

  // What the board made of a run sent, and which of the session's games counts: the
  // session is one run, with its best game.
  function verdict(run) {
    if (run.state === "refused") return `Not counted: ${reasons[run.reason] || run.reason || "no reason given"}.`;
    if (run.state !== "counted") return states[run.state] || states.queued;
    const where = `place ${run.place} on ${boardLabel(run.board)}`;
    const why = notes[run.note] ? ` (${notes[run.note]})` : "";
    if (run.extension && run.extension.state === "refused") {
      const no = reasons[run.extension.reason] || notes[run.extension.reason] || run.extension.reason;
      return `Your later games were not counted (${no}): your best this session, ${run.score}, stays at ${where}.`;
    }
    if (typeof run.gameScore === "number" && run.gameScore < run.score)
      return `Counted: your best this session, ${run.score}, stays at ${where}${why} (this game: ${run.gameScore}).`;
    return `Counted: this game, ${run.score}, at ${where}${why}.`;
  }

  // ---- Watching (watch.js plays it and tells whose game it is) ---------------------------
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

  // A file of the player's own (dropped or from this device) may be sent to the open board
  // once the replay has said it matches.
  function offerWhileWatching() {
    const path = params.get("replay");
    const own = JSON.parse(sessionStorage.getItem(watchedKey) || "null");
    if (!own || own.path !== path) return;
    submitButton.textContent = "Send to the open board";
    offered = { text: own.text, token: null, session: own.session || `watched-${Date.now()}` };
    window.addEventListener("replayended", (event) => {
      offer.hidden = !event.detail.matched;
      if (!offer.hidden) show();
    });
  }

  // ---- The boards panel ------------------------------------------------------------------
  const today = () => new Date().toISOString().slice(0, 10);
  // A date of the server's or the device's as the player reads it: day and time, local.
  function when(iso) {
    const date = new Date(iso);
    if (Number.isNaN(date.getTime())) return [String(iso || "").slice(0, 10), ""];
    const two = (n) => String(n).padStart(2, "0");
    return [`${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`,
      `${two(date.getHours())}:${two(date.getMinutes())}`];
  }
  const boards = [["ranked", "Ranked"], ["daily", "Daily"], ["open", "Open"], ["mine", "Mine"]];
  let shownBoard = "ranked";
  for (const [board, label] of boards) {
    const tab = element("button", { type: "button", className: "tab" }, label);
    tab.dataset.board = board;
    tab.onclick = () => showBoard(board);
    tabs.append(tab);
  }

  // Cells of text, or of a list of texts and elements.
  function row(cells, actions, mine) {
    const tr = element("tr", { className: mine ? "mine" : "" });
    for (const cell of cells)
      tr.append(element("td", {}, ...[].concat(cell).map((part) => (part instanceof Node ? part : String(part)))));
    tr.append(element("td", { className: "actions" }, ...actions));
    return tr;
  }

  function button(label, action) {
    const made = element("button", { type: "button" }, label);
    made.onclick = action;
    return made;
  }

  async function showBoard(board) {
    shownBoard = board;
    for (const tab of tabs.children) tab.classList.toggle("chosen", tab.dataset.board === board);
    if (board === "mine") return showMine();
    const head = element("tr", {}, ...["#", "Name", "Score", "Level", "Date", ""].map((t) => element("th", {}, t)));
    const day = session.board === "daily" && session.day ? session.day : today();
    const path = board === "daily" ? `daily/${day}` : board;
    boardNote.textContent = board === "open"
      ? "Any recording that replays to its score; not time-boxed."
      : board === "ranked" ? "Counted: replays to its score, on a seed nobody knew before, played in about real time."
      : `The daily game of ${day}, a day of the board's clock in UTC: one seed for everyone; ${nextDaily(day)}.`;
    let runs;
    try {
      const reply = await ask("GET", `/api/boards/${path}?limit=50`);
      if (!reply.response.ok) throw new Error(reply.answer.error || reply.response.status);
      runs = reply.answer.runs || [];
    } catch (error) {
      if (shownBoard === board) table.replaceChildren(element("caption", {}, "The board cannot be reached now."));
      return;
    }
    const mine = new Set((await all("runs").catch(() => [])).map((run) => run.id));
    if (shownBoard !== board) return;
    table.replaceChildren(head, ...runs.map((run) => row(
      [run.place, run.name, run.score, run.level, String(run.date || "").slice(0, 10)],
      [button("Watch", () => watchRun(run.id))], mine.has(run.id))));
    if (!runs.length) table.append(element("caption", {}, "No runs yet."));
  }

  // The run a game of the player's counted in, if any: its session's, sent with this game
  // in it, or the game's own sent alone. A game counts once, wherever.
  function countedIn(game, runs) {
    return runs.find((run) => run.state === "counted" && run.countedFrame !== undefined &&
      (run.session === `own-${game.key}` ||
        (game.session !== undefined && run.session === game.session && run.countedFrame >= game.frame)));
  }
  // The run a game was last sent in, counted or not, for the name it was sent with.
  function sentIn(game, runs) {
    return countedIn(game, runs) || runs.find((run) => run.session === `own-${game.key}` ||
      (game.session !== undefined && run.session === game.session && run.frame >= game.frame));
  }

  async function showMine() {
    boardNote.textContent = "Your best games, kept on this device.";
    const games = (await all("best").catch(() => [])).sort((a, b) => b.score - a.score || a.key - b.key);
    const runs = await all("runs").catch(() => []);
    if (shownBoard !== "mine") return;
    const head = element("tr", {}, ...["When", "Name", "Score", "Level", ""].map((t) => element("th", {}, t)));
    table.replaceChildren(head, ...games.map((game) => {
      const counted = countedIn(game, runs);
      const sent = sentIn(game, runs);
      const actions = [button("Watch", () => watchOwn(game))];
      if (counted) actions.push(element("span", { className: "counted" },
        `Counted: ${boardLabel(counted.board).replace(/^the /, "")}, place ${counted.place}`));
      else actions.push(button("Send to the open board", () => sendOwn(game)));
      const [date, time] = when(game.date);
      return row([[date, element("br"), time], sent ? sent.name : "—", game.score, game.level], actions, false);
    }));
    if (!games.length) table.append(element("caption", {}, "No games yet."));
  }

  // One of the player's own games, offered for the open board: sent at once when the name
  // is known.
  function sendOwn(game) {
    offered = { text: game.text, token: null, session: `own-${game.key}`, score: game.score };
    gameOver.textContent = `Your game of ${when(game.date).join(" ")}: score ${game.score}, level ${game.level}`;
    submitButton.textContent = "Send to the open board";
    offer.hidden = false;
    show();
    if (!panel.classList.contains("docked")) openPanel(false);
    if (!nameField.value.trim()) {
      say("Give a name for the board.");
      return nameField.focus();
    }
    submitOffered();
  }

  function openPanel(open) {
    panel.classList.toggle("open", open);
    if (open) showBoard(shownBoard);
  }
  const panelShown = () => panel.classList.contains("open") || panel.classList.contains("docked");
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

  // ---- Start ---------------------------------------------------------------------------------
  submitButton.onclick = submitOffered;
  if (watching) offerWhileWatching();
  // Runs left from an earlier visit: the unsent are sent, the unfinished followed again.
  window.addEventListener("load", async () => {
    try {
      const runs = await all("runs");
      for (const run of runs) if (run.state === "queued" || run.state === "checking") follow(run);
      if ((await all("pending")).length) {
        say("Sending the runs kept on this device…");
        sendKept();
      }
    } catch (error) {
      // No store on this device (a private window, say): nothing was kept.
    }
  });
})();
