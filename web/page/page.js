"use strict";
// The page around the game: it loads the game, turns the address into the game's command
// line, keeps the keys the game uses away from the browser, scales the canvas and tells in
// #status what happens. Everything else is the game's.
(function () {
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  let running = false; // the game has started and not yet ended
  let stopped = false; // a line about an error or the end is showing: keep it

  function say(text) {
    if (!stopped) status.textContent = text;
  }

  // One line that stays: an error, or nothing starts.
  function stop(text) {
    if (stopped) return;
    document.getElementById("progress").hidden = true;
    status.textContent = text;
    stopped = true;
  }

  function offerAgain(text) {
    status.textContent = text + " ";
    const again = document.createElement("button");
    again.textContent = "Play again";
    again.onclick = () => location.reload();
    status.appendChild(again);
    stopped = true;
  }

  // The largest whole scale that fits, or a smaller one keeping 4:3 on a tiny window; whole
  // in device pixels, so that each game pixel is a whole block of them.
  function fitCanvas() {
    const [width, height] = window.pictureRoom ? window.pictureRoom()
      : [window.innerWidth, window.innerHeight - status.offsetHeight - 16];
    const pixels = window.devicePixelRatio || 1;
    let scale = Math.floor(Math.min(width / 320, height / 240) * pixels) / pixels;
    if (scale < 1 / pixels) scale = Math.max(Math.min(width / 320, height / 240), 0.25);
    canvas.style.width = 320 * scale + "px";
    canvas.style.height = 240 * scale + "px";
  }
  window.addEventListener("resize", fitCanvas);
  fitCanvas();

  // The arrows, Space and Backspace belong to the game: the page neither scrolls nor goes back.
  const gameKeys = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", " ", "Backspace"]);
  for (const type of ["keydown", "keyup", "keypress"]) {
    window.addEventListener(type, (event) => {
      if (gameKeys.has(event.key)) event.preventDefault();
    }, true);
  }

  // The address's options as the game's command line: ?seed=N, ?replay=PATH and &fast=1;
  // ?daily=1 asks the board for the day's seed.
  function commandLine(params) {
    const args = [];
    for (const [name, value] of params) {
      if (name === "seed") args.push("--seed", value);
      else if (name === "daily" && value === "1") continue;
      else if (name === "replay") args.push("--replay", value);
      else if (name === "fast" && value === "1") args.push("--fast");
      else if (name === "fast") throw new Error(`fast in the address wants 1, not "${value}"`);
      else throw new Error(`the address has an option the game does not know: ${name}`);
    }
    return args;
  }

  // The recording to replay, from this page's own site only.
  async function fetchReplay(path) {
    const dropped = window.droppedRecording && window.droppedRecording(path);
    if (dropped) return dropped;
    const url = new URL(path, location.href);
    if (url.origin !== location.origin)
      throw new Error(`skyscree: ${path}: not replayed: only a file from this page's site can be`);
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      throw new Error(`skyscree: ${path}: cannot read: the download failed`);
    }
    if (!response.ok)
      throw new Error(`skyscree: ${path}: cannot read: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  // Puts the recording where the game opens it: path taken from the root folder.
  function placeReplay(path, bytes) {
    const folders = [];
    const parts = path.split("/");
    const name = parts.pop();
    for (const part of parts) {
      if (part === "..") folders.pop();
      else if (part !== "" && part !== ".") {
        Module.FS_createPath("/" + folders.join("/"), part, true, true);
        folders.push(part);
      }
    }
    Module.FS_createDataFile("/" + folders.join("/"), name, bytes, true, false);
  }

  let loaded = 0; // bytes downloaded so far
  let expected = 0; // bytes the downloads announced
  const progress = document.getElementById("progress");
  async function download(name) {
    let response;
    try {
      response = await fetch(name);
    } catch (error) {
      throw new Error(`The game could not be loaded: downloading ${name} failed.`);
    }
    if (!response.ok)
      throw new Error(`The game could not be loaded: ${name}: ${response.status} ${response.statusText}.`);
    expected += Number(response.headers.get("Content-Length"));
    if (expected > 0) progress.max = expected;
    const reader = response.body.getReader();
    const pieces = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      pieces.push(value);
      loaded += value.length;
      say(`Loading the game: ${Math.round(loaded / 1024)} KB so far…`);
      progress.value = loaded;
    }
    return await new Blob(pieces).arrayBuffer();
  }

  function shellLine(text) {
    return text.replace(/ \(see --help\)$/, "");
  }

  window.Module = {
    canvas: canvas,
    // Standard output holds a replay's verdict; standard error the game's one-line errors.
    print(text) {
      console.log(text);
      if (text.startsWith("replay ")) say(text);
    },
    printErr(text) {
      console.error(text);
      if (text.startsWith("skyscree: ")) stop(shellLine(text));
    },
    onExit(code) {
      const wasRunning = running;
      running = false;
      progress.hidden = true;
      // SDL shrinks the canvas to nothing when it quits: the game's last picture, black,
      // stays in its place.
      if (wasRunning) {
        canvas.width = 320;
        canvas.height = 240;
        const context = canvas.getContext("2d");
        if (context) context.fillRect(0, 0, 320, 240);
      }
      if (stopped) return;
      if (!wasRunning) return stop(`The game did not start (status ${code}).`);
      const replay = new URLSearchParams(location.search).has("replay");
      offerAgain(replay ? status.textContent + ". The replay has ended." : "The game has ended.");
    },
    onAbort(what) {
      running = false;
      stop(`The game stopped on an error: ${what}`);
    },
  };

  window.gameRunning = () => running;
  window.addEventListener("error", (event) => stop(`The game stopped on an error: ${event.message}`));

  async function load() {
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function")
      return stop("This browser cannot run the game: it has no WebAssembly.");
    const params = new URLSearchParams(location.search);
    let args;
    try {
      args = commandLine(params);
    } catch (error) {
      return stop(error.message);
    }
    const replayPath = params.get("replay");
    try {
      const replay = replayPath === null ? null : fetchReplay(replayPath);
      const game = download("skyscree.wasm").then((bytes) => WebAssembly.compile(bytes));
      const data = download("skyscree.data");
      // A game played is recorded for the board, its seed the board's unless the address has one.
      const board = replay === null && window.boardArgs ? window.boardArgs(params.has("seed")) : [];
      const [replayBytes, module, dataBytes, boardArgs] = await Promise.all([replay, game, data, board]);
      Module.arguments = args.concat(boardArgs);
      Module.getPreloadedPackage = () => dataBytes;
      Module.instantiateWasm = (imports, done) => {
        WebAssembly.instantiate(module, imports).then((instance) => done(instance, module),
          (error) => stop(`The game could not be started: ${error.message}`));
        return {};
      };
      Module.preRun = [() => {
        if (replayBytes) placeReplay(replayPath, replayBytes);
      }];
      Module.postRun = [() => {
        if (stopped) return;
        running = true;
        progress.hidden = true;
        window.dispatchEvent(new Event("gamestarted"));
        const touch = document.body.classList.contains("touch");
        say(replayPath !== null ? `Replaying ${replayPath}…`
          : touch ? "The arrows move, A jumps, START pauses, SELECT leaves a paused game. Sound starts at your first touch."
          : "Arrows move, Space jumps, Return pauses, Backspace leaves a paused game. Sound starts at your first key.");
        // Runs after the game's own first frame: the moment the first picture is there.
        requestAnimationFrame(() => { window.firstFrameAt = performance.now(); });
      }];
    } catch (error) {
      return stop(error.message);
    }
    const script = document.createElement("script");
    script.src = "skyscree.js";
    script.onerror = () => stop("The game could not be loaded: downloading skyscree.js failed.");
    document.body.appendChild(script);
  }
  load();

  // Once the game runs, its site's files are kept for playing without a network.
  window.addEventListener("gamestarted", () => {
    if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch(() => {});
  });
})();
