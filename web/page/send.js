// Sending runs to the score board: each run is kept on the device first and let go once
// the server has it; one the server cannot take now is sent again later (after the wait it
// asks for, or when the device is back online); each run sent is asked after until the
// board has decided, and what it decided is told in plain words.
import { all, put, remove } from "./store.js";
import { boardLabel, span } from "./board-words.js";
import { frameMs, lateBoxMs, maxOutsideStretchFrames, maxOutsideFrames, tokenLifetimeMs, runStates, runReasons,
  runNotes, apiPaths, apiUnder } from "./game-constants.js";

const pollMs = 700; // between the first questions about a run being checked
const longestPollMs = 5000; // the longest wait between them, as the wait grows
const followMs = 10 * 60 * 1000; // how long a page asks after one run before it leaves off
const retryMs = 10000; // between tries to send kept runs, unless the server says otherwise
let retryTimer = 0;

// The server's words for a run (server/README.md lists them), in plain words: a run
// waiting, the reasons for refusing one, and the notes on one counted on the open board
// instead (which are also the reasons a session's later games may not count).
const states = {
  [runStates.queued]: "Your game waits its turn to be checked…",
  [runStates.checking]: "Your game is being replayed and checked…",
};
const reasons = {
  [runReasons.badToken]: "its seed token is not one this board gave out, is for another seed, or its " +
    "session already sent a recording this one does not go on from",
  [runReasons.version]: "it was recorded by a version of the game whose rules the board does not check",
  [runReasons.differs]: "replayed, it does not end as it says it did",
  [runReasons.cutShort]: "the recording stops before its end was written",
  [runReasons.noFinishedGame]: "it holds no game played to its last life",
  [runReasons.tooFast]: "it holds more play than the time since its seed was given out allows",
  [runReasons.copy]: "a game in it was counted already, in another run, and a game counts once",
  [runReasons.otherName]: "its session was counted under another name, which its later games keep",
};
const notes = {
  [runNotes.tooSlow]: `it was sent more than ${span(lateBoxMs)} after its play could have ended`,
  [runNotes.outsidePlay]: `it spent too long off the play screen (${span(maxOutsideStretchFrames * frameMs)} ` +
    `at a time or ${span(maxOutsideFrames * frameMs)} in all)`,
  [runNotes.expired]: `it was sent more than ${span(tokenLifetimeMs)} after its seed was given out`,
};

// Why a run, or a game in it, counts on no board, in plain words.
export const reasonWords = (reason) => reasons[reason] || notes[reason] || reason || "no reason given";

// Who hears what becomes of each run: tell(run, text) for each step and the verdict,
// notTaken(run) when the board would not take it (it may be sent again), decided(run) once
// the board has decided. The board's line (board.js) sets it.
let hearer = { tell() {}, notTaken() {}, decided() {} };
export function tellRunsTo(listener) {
  hearer = listener;
}

// A question to the board: its answer, and the answer's JSON or {}.
export async function ask(method, path, body, token) {
  const headers = body ? { "Content-Type": "text/plain" } : {};
  // The token goes in a header, never in the address, which logs keep.
  if (token) headers["X-Seed-Token"] = token;
  const response = await fetch(path, { method, body, headers });
  let answer = {};
  try {
    answer = await response.json();
  } catch (error) {
    answer = {};
  }
  return { response, answer };
}

function runAddress(run) {
  return apiPaths.runs + "?" + new URLSearchParams({ name: run.name });
}

// Kept first, so that a reload or a failure loses nothing; let go once the server has it.
export async function send(run) {
  try {
    await put("pending", run);
  } catch (error) {
    // Without a store the run is still sent; only keeping it fails.
  }
  let reply;
  try {
    reply = await ask("POST", runAddress(run), run.text, run.token);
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
    hearer.tell(run, `Not sent: ${why}.`);
    hearer.notTaken(run);
    return;
  }
  // The session's run so far: one id for a token's session, whose counted games stay counted.
  const sent = await all("runs").catch(() => []);
  for (const old of sent.filter((r) => r.session === run.session && r.id !== answer.id))
    await remove("runs", old.id).catch(() => {});
  const before = sent.find((r) => r.id === answer.id);
  const record = { id: answer.id, session: run.session, name: run.name, state: answer.state || runStates.queued,
    at: Date.now(), gameScore: run.score, frame: run.frame, page: run.page, game: run.game,
    countedFrame: before ? before.countedFrame : undefined,
    countedBefore: Boolean(before && before.countedFrame !== undefined) };
  await put("runs", record).catch(() => {});
  follow(record);
}

function keep(run, why, wait) {
  hearer.tell(run, `Kept on this device: ${why}. It will be sent when the board can be reached.`);
  clearTimeout(retryTimer);
  retryTimer = setTimeout(sendKept, wait);
}

export async function sendKept() {
  clearTimeout(retryTimer);
  let waiting = [];
  try {
    waiting = await all("pending");
  } catch (error) {
    return;
  }
  for (const run of waiting) await send(run);
}
window.addEventListener("online", sendKept);

// Asks after a run until the server has decided, and tells each step; asking less often
// as the wait grows, and leaving off after a while (a reload asks again).
export async function follow(record) {
  const began = Date.now();
  let wait = pollMs;
  for (;;) {
    let answer = null;
    try {
      const reply = await ask("GET", apiUnder.runs + record.id);
      if (reply.response.ok) answer = reply.answer;
    } catch (error) {
      answer = null;
    }
    if (answer && answer.state) {
      Object.assign(record, answer);
      const extending = answer.extension && answer.extension.state !== runStates.refused;
      const decided = (answer.state === runStates.counted || answer.state === runStates.refused) && !extending;
      // The games up to this recording's count once it counts, and stay counted.
      if (decided && answer.state === runStates.counted && !answer.extension) record.countedFrame = record.frame;
      await put("runs", record).catch(() => {});
      if (decided) break;
      hearer.tell(record, states[extending ? answer.extension.state : answer.state] || states[runStates.queued]);
    }
    if (Date.now() - began > followMs) {
      hearer.tell(record, "Your game is still waiting to be checked: the page asks again at your next visit.");
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, wait));
    wait = Math.min(wait * 1.5, longestPollMs);
  }
  hearer.tell(record, verdict(record));
  hearer.decided(record);
}

// What the board made of a run sent, and which of the session's games counts: the
// session is one run, with its best game.
function verdict(run) {
  if (run.state === runStates.refused)
    return `Not counted: ${reasons[run.reason] || run.reason || "no reason given"}.`;
  if (run.state !== runStates.counted) return states[run.state] || states[runStates.queued];
  const where = `place ${run.place} on ${boardLabel(run.board)}`;
  const why = notes[run.note] ? ` (${notes[run.note]})` : "";
  if (run.extension && run.extension.state === runStates.refused) {
    const no = reasons[run.extension.reason] || notes[run.extension.reason] || run.extension.reason;
    return `Your later games were not counted (${no}): your best this session, ${run.score}, stays at ${where}.`;
  }
  // "Stays" only of a best that had counted before this game was sent.
  if (typeof run.gameScore === "number" && run.gameScore < run.score)
    return run.countedBefore
      ? `Counted: your best this session, ${run.score}, stays at ${where}${why} (this game: ${run.gameScore}).`
      : `Counted: your best this session, ${run.score}, an earlier game, at ${where}${why} (this game: ${run.gameScore}).`;
  return `Counted: this game, ${run.score}, at ${where}${why}.`;
}
