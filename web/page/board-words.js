// The board's words that the line under the picture, the boards panel and watching share.
const boardNames = { ranked: "the ranked board", open: "the open board" };

// The board of a run, as the server names it ("daily/DAY" for a day's).
export function boardLabel(board) {
  if (board && board.startsWith("daily/")) return `the daily board of ${board.slice(6)}`;
  return boardNames[board] || "the board";
}

// The daily game changes at midnight UTC: when that is from now, and in the player's own time.
export function nextDaily(day) {
  const ms = Date.parse(`${day}T00:00:00Z`) + 24 * 3600 * 1000 - Date.now();
  if (!(ms > 0)) return "the next daily game has begun";
  const minutes = Math.ceil(ms / 60000);
  const at = new Date(Date.now() + ms);
  const clock = `${String(at.getHours()).padStart(2, "0")}:${String(at.getMinutes()).padStart(2, "0")}`;
  const hours = Math.floor(minutes / 60);
  const left = hours ? `${hours} h ${minutes % 60} min` : `${minutes} min`;
  return `next daily game in ${left}, at ${clock} your time`;
}

// A date of the server's or the device's as the player reads it: day and time, local.
export function when(iso) {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return [String(iso || "").slice(0, 10), ""];
  const two = (n) => String(n).padStart(2, "0");
  return [`${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`,
    `${two(date.getHours())}:${two(date.getMinutes())}`];
}
