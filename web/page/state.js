// What the page knows of the game it runs, written by page.js as the game starts, ends and
// changes screen, read by the controls, watching, the help line and the board.
export const game = {
  running: false, // the game has started and not yet ended
  stopped: false, // a line about an error or the end is showing: keep it
  helping: false, // the game runs without a replay: #status may show the help line
  screen: "", // the screen the game last said it shows
  firstFrameAt: undefined, // performance.now() once the game's first picture showed
  replayLength: 0, // the bytes of the recording replayed, once it is in place
};

export const gameRunning = () => game.running;

// The screen of the player's own game, by the game's name for it (game-constants.js's
// screens); "" while none runs or a recording is replayed.
export const gameScreen = () => (game.running && game.helping ? game.screen : "");
