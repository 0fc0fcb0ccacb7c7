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

  // After a replay, playing again means a game of one's own: the address without the replay.
  function offerAgain(text, replay) {
    status.textContent = text + " ";
    const again = document.createElement("button");
    again.textContent = "Play again";
    again.onclick = () => {
      if (replay) location.search = "";
      else location.reload();
    };
    status.appendChild(again);
    again.focus();
    stopped = true;
  }

  // How to play, for the controls in use: touch controls or the keyboard.
  function helpLine() {
    return document.body.classList.contains("touch")
      ? "Press A to start. The arrows move, A jumps, START pauses, SELECT leaves a paused game. " +
        "Sound starts at your first touch."
      : "Press Space to start. The arrows move, Space jumps, Return pauses, Backspace leaves a paused " +
        "game. Sound starts at your first key.";
  }
  let helping = false; // the game runs without a replay: #status may show the help line

  // The help line again, after a passing line (a file that is not a recording, say), or for
  // the other controls after the player changed to them.
  window.showHelp = function () {
    if (helping && !stopped) status.textContent = helpLine();
  };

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
  window.addEventListener("resize", () => {
    fitCanvas();
    if (status.textContent.startsWith("Press ")) window.showHelp();
  });
  fitCanvas();

  // The keys the game uses, by what they make, as the game hears them: the right Shift only.
  // Every other key is the browser's: Tab, F5, Ctrl+R, the zoom keys and the rest.
  const gameKeys = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Enter", "Escape",
    "Backspace", " ", "z", "x", "c", "+", "=", "-"]);

  function gameKey(event) {
    const key = event.key || ""; // none on the keydown that a browser's autofill sends
    if (key === "Shift") return event.location === KeyboardEvent.DOM_KEY_LOCATION_RIGHT;
    return gameKeys.has(key.length === 1 ? key.toLowerCase() : key);
  }

  // A key goes to the game only while no field or button of the page has the focus, and
  // never with Ctrl, Alt or Meta, which make it the browser's.
  function forGame(event) {
    const focus = document.activeElement;
    return gameKey(event) && !event.ctrlKey && !event.altKey && !event.metaKey &&
      (!focus || focus === document.body || focus === canvas);
  }

  // The game hears keys on the root element, after these handlers: a key
  // that is not for the game stops here and keeps the browser's action. Letting go of a game
  // key always goes through, so that no key stays held when the focus moves.
  for (const type of ["keydown", "keypress", "keyup"]) {
    document.documentElement.addEventListener(type, (event) => {
      if (type === "keyup" ? !gameKey(event) : !forGame(event)) event.stopImmediatePropagation();
      else if (type === "keydown") window.dispatchEvent(new Event("gamekey"));
    });
  }

  // A button clicked or tapped gives the focus back to the game; one reached by Tab keeps it.
  document.getElementById("tools").addEventListener("click", (event) => {
    const button = event.target.closest("button");
    if (button && event.detail > 0) button.blur();
  });

  // The browser starts sound only from some of the player's actions (not Escape, a lone
  // Shift or the start of a touch): each action that may start it tries again.
  function resumeSound() {
    const audio = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (audio && audio.state === "suspended" && !document.hidden) audio.resume().catch(() => {});
  }
  for (const type of ["touchend", "pointerup", "keydown", "click"])
    window.addEventListener(type, resumeSound, true);

  // The address's options as the game's command line: ?seed=N, ?replay=PATH and &fast=1.
  function commandLine(params) {
    const args = [];
    for (const [name, value] of params) {
      if (name === "seed") args.push("--seed", value);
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
      offerAgain(replay ? status.textContent + ". The replay has ended." : "The game has ended.", replay);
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
      const [replayBytes, module, dataBytes] = await Promise.all([replay, game, data]);
      Module.arguments = args;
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
        helping = replayPath === null;
        say(helping ? helpLine() : `Replaying ${replayPath}…`);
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
