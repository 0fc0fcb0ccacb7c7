// What the browser checks and the page's benchmark read of the page, all in one place: the
// page keeps its state in its modules and hands the checks this one view of it.
import { game, gameRunning } from "./state.js";
import { boardSession } from "./board.js";

window.skyscreeChecks = {
  gameRunning, // the game has started and not yet ended
  boardSession, // the board's session: seed, token, board, and its latest game lost
  firstFrameAt: () => game.firstFrameAt, // performance.now() once the first picture showed
};
