"use strict";
// The world board around the game. Before the game starts the page asks the score server
// for a seed token (the day's for ?daily=1), and the game records the whole session; at
// each game lost the page offers to submit the recording so far, shows what the server makes
// of it, and keeps what cannot be sent yet on this device until it can. The boards panel
// lists the ranked, daily and open boards and the player's own best games, each watchable.
// Everything the server or a player wrote is shown as text, never as markup.
(function () {
  const recordingPath = "/session.rec"; // where the game records the session (its own constant)
  const tokenWaitMs = 2500; // how long the game's start waits for a seed token at most
  const pollMs = 700; // between questions about a run being checked
  const retryMs = 10000; // between tries to send kept runs, unless the server says otherwise
  const bestKept = 10; // the player's own best games kept on this device
  const nameKey = "skyscree-name";
  const watchedKey = "skyscree-watched"; // the recording kept for watching (watch.js)

  // The server's reasons for refusing a run, in plain words.
  const reasons = {
    "differs": "it does not replay to the game it claims",
    "cut short": "the recording was cut short",
    "no finished game": "it holds no game played to its end",
    "too fast": "it arrived sooner than the game could have been played",
    "expired": "its seed token had expired",
    "bad token": "its seed token was not the board's",
    "version": "it was recorded by a version of the game the board cannot check",
    "copy": "the board already counts this game for another run",
    "too slow": "it arrived after its time box",
    "outside play": "it spent too long away from play",
  };
  const boardNames = { ranked: "the ranked board", open: "the open board" };

  const params = new URLSearchParams(location.search);
  const watching = params.has("replay");
  const session = { seed: null, token: null, board: null, day: null, key: null };
  let lastGame = null; // the latest game lost in this session: score, level, frame, text
  let offered = null; // what "Submit" sends: the recording, its token (or none) and its session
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
  const submitButton = element("button", { id: "board-submit", type: "button" }, "Submit to the board");
  const offer = element("span", { id: "board-offer", hidden: true }, nameField, submitButton);
  const runLine = element("div", { id: "run-state" });
  // Hidden until there is something to say, so that it takes no room from the picture.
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
    return [width - (docked ? panel.offsetWidth : 0), height - line.offsetHeight];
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
    const record = ["--record", recordingPath];
    return seedGiven ? record : ["--seed", String(session.seed), ...record];
  };

  window.boardSession = () => ({ ...session, lastGame });

  function boardLabel(board) {
    if (board && board.startsWith("daily/")) return `the daily board of ${board.slice(6)}`;
    return boardNames[board] || "the board";
  }

  function onGameOver(score, level, frame, text) {
    lastGame = { score, level, frame, text };
    offered = { text, token: session.token, session: session.key };
    gameOver.textContent = `Game over: score ${score}, level ${level}`;
    // A hidden tab plays no frames, so time away shows only as lateness, past the box.
    const box = session.token && session.timeBox;
    if (box && Date.now() - session.given > frame * box.frameMs + box.lateMs)
      gameOver.textContent += ". Time away has moved this session off the " +
        (session.board === "daily" ? "daily" : "ranked") + " board: it can count on the open board";
    submitButton.textContent = session.token ? "Submit to the board" : "Submit to the open board";
    offer.hidden = !text;
    show();
    if (text) keepBest({ text, score, level, date: new Date().toISOString(), seed: Number(session.seed),
      board: session.board || "unranked" }).catch(() => {});
  }

  // The player's own games, the best few by score, kept on this device.
  async function keepBest(game) {
    await put("best", game);
    const games = (await all("best")).sort((a, b) => b.score - a.score || a.key - b.key);
    for (const extra of games.slice(bestKept)) await remove("best", extra.key);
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
    const run = { session: offered.session, text: offered.text, name, token: offered.token, at: Date.now() };
    // The keys go back to the game.
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    send(run, true);
  }

  function runAddress(run) {
    const query = new URLSearchParams({ name: run.name });
    if (run.token) query.set("token", run.token);
    return "/api/runs?" + query;
  }

  // Kept first, so that a reload or a failure loses nothing; let go once the server has it.
  async function send(run, fresh) {
    // Said at once, so an earlier run's verdict never stands for this one.
    if (fresh) say("Sending your run…");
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
      say(`Not sent: ${why}.`);
      return;
    }
    const earlier = (await all("runs").catch(() => [])).filter((r) => r.session === run.session && r.id !== answer.id);
    for (const old of earlier) await remove("runs", old.id).catch(() => {});
    const record = { id: answer.id, session: run.session, name: run.name, state: answer.state || "queued",
      at: Date.now() };
    await put("runs", record).catch(() => {});
    follow(record);
  }

  function keep(run, why, wait) {
    say(`Kept on this device: ${why}. It will be sent when the board can be reached.`);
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

  // Asks after a run until the server has decided, and tells each step.
  async function follow(record) {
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
        await put("runs", record).catch(() => {});
        const extending = answer.extension && answer.extension.state !== "refused";
        if ((answer.state === "counted" || answer.state === "refused") && !extending) break;
        say("Your run is being checked…");
      }
      await new Promise((resolve) => setTimeout(resolve, pollMs));
    }
    say(verdict(record));
    if (!panel.hidden) showBoard(shownBoard);
  }

  function verdict(run) {
    if (run.state === "refused") return `Refused: ${reasons[run.reason] || run.reason || "no reason given"}.`;
    if (run.note === "too slow")
      return `Sent past its time box: counted on the open board, place ${run.place}.`;
    if (run.note === "outside play")
      return `Too long away from play: counted on the open board, place ${run.place}.`;
    if (run.note === "expired")
      return `Its seed token had expired: counted on the open board, place ${run.place}.`;
    if (run.extension && run.extension.state === "refused")
      return `Your later games were not counted (${reasons[run.extension.reason] || run.extension.reason}); ` +
        `your run stays at place ${run.place} on ${boardLabel(run.board)}.`;
    if (run.state === "counted") return `Counted: place ${run.place} on ${boardLabel(run.board)}.`;
    return "Being checked…";
  }

  // ---- Watching --------------------------------------------------------------------------
  function watch(path, text) {
    if (text) sessionStorage.setItem(watchedKey, JSON.stringify({ path, text }));
    location.search = "?replay=" + encodeURIComponent(path);
  }

  // A watched recording: "Play" goes back to playing; a file of the player's own (dropped or
  // from this device) may be sent to the open board once the replay has said it matches.
  function offerWhileWatching() {
    const play = element("button", { id: "board-play", type: "button" }, "Play");
    play.onclick = () => { location.href = location.pathname; };
    gameOver.textContent = "";
    gameOver.append(play);
    show();
    const path = params.get("replay");
    const fromBoard = /^\/api\/runs\/([0-9a-f]+)\.rec$/.exec(path);
    if (fromBoard) tellRun(fromBoard[1]);
    const own = JSON.parse(sessionStorage.getItem(watchedKey) || "null");
    if (!own || own.path !== path) return;
    submitButton.textContent = "Submit to the open board";
    offered = { text: own.text, token: null, session: `watched-${Date.now()}` };
    const status = document.getElementById("status");
    new MutationObserver(() => {
      offer.hidden = !/: .*matches/.test(status.textContent);
    }).observe(status, { childList: true, characterData: true, subtree: true });
  }

  // What the board made of the run being watched, beside the replay's own verdict.
  async function tellRun(id) {
    try {
      const { response, answer } = await ask("GET", `/api/runs/${id}`);
      if (response.ok && answer.state) say(`On the board: ${verdict(answer)}`);
    } catch (error) {
      // The replay goes on without the board's word.
    }
  }

  // ---- The boards panel ------------------------------------------------------------------
  const today = () => new Date().toISOString().slice(0, 10);
  const boards = [["ranked", "Ranked"], ["daily", "Daily"], ["open", "Open"], ["mine", "Mine"]];
  let shownBoard = "ranked";
  for (const [board, label] of boards) {
    const tab = element("button", { type: "button", className: "tab" }, label);
    tab.dataset.board = board;
    tab.onclick = () => showBoard(board);
    tabs.append(tab);
  }

  function row(cells, actions, mine) {
    const tr = element("tr", { className: mine ? "mine" : "" });
    for (const cell of cells) tr.append(element("td", {}, String(cell)));
    tr.append(element("td", {}, ...actions));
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
    const head = element("tr", {}, ...["#", "Name", "Score", "Level", "Date", ""].map((t) => element("th", {}, t)));
    if (board === "mine") return showMine(head);
    const path = board === "daily" ? `daily/${session.board === "daily" && session.day ? session.day : today()}` : board;
    boardNote.textContent = board === "open"
      ? "Any recording that replays to its score; not time-boxed."
      : board === "ranked" ? "Counted: replays to its score, on a seed nobody knew before, played in about real time."
      : `Today's daily game (${path.slice(6)}): one seed for everyone.`;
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
      [button("Watch", () => watch(`/api/runs/${run.id}.rec`))], mine.has(run.id))));
    if (!runs.length) table.append(element("caption", {}, "No runs yet."));
  }

  async function showMine(head) {
    boardNote.textContent = "Your best games, kept on this device.";
    const games = (await all("best").catch(() => [])).sort((a, b) => b.score - a.score || a.key - b.key);
    if (shownBoard !== "mine") return;
    table.replaceChildren(head, ...games.map((game, index) => row(
      [index + 1, nameField.value.trim() || "you", game.score, game.level, game.date.slice(0, 10)],
      [button("Watch", () => watch(`mine/${game.key}.rec`, game.text)),
        button("Submit", () => sendOwn(game))], false)));
    if (!games.length) table.append(element("caption", {}, "No games yet."));
  }

  // One of the player's own games, offered for the open board: sent at once when the name
  // is known.
  function sendOwn(game) {
    offered = { text: game.text, token: null, session: `own-${game.key}` };
    gameOver.textContent = `Your game of ${game.date.slice(0, 10)}: score ${game.score}, level ${game.level}`;
    submitButton.textContent = "Submit to the open board";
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
