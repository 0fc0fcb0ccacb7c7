// The board's words that the line under the picture, the boards panel and watching share.
import { boardWords, boardPeriods } from "./game-constants.js";

// A board as the server names it ("daily/DAY" for a day's), or a kind of board by its word
// alone, in words: "the ranked board", "the daily board of DAY".
export function boardLabel(board) {
  const [word, period, more] = String(board || "").split("/");
  const kind = Object.keys(boardWords).find((k) => boardWords[k] === word);
  if (!kind || more !== undefined || (period !== undefined && boardPeriods[kind] === "none")) return "the board";
  return period === undefined ? `the ${word} board` : `the ${word} board of ${period}`;
}

// A span of time in words, in its largest whole unit: "a week", "10 minutes", "an hour".
export function span(ms) {
  const units = [["week", 7 * 24 * 3600000], ["day", 24 * 3600000], ["hour", 3600000], ["minute", 60000],
    ["second", 1000]];
  const [unit, size] = units.find(([, size]) => ms >= size && ms % size === 0) || ["millisecond", 1];
  if (ms !== size) return `${ms / size} ${unit}s`;
  return unit === "hour" ? "an hour" : `a ${unit}`;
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
