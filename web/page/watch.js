"use strict";
// Watching a recording dropped on the page or chosen with its button. While the game runs,
// its reader checks the file first: one that is not a recording gets the reader's line in
// #status until the next key or touch, and the game goes on undisturbed. A good one, or any
// once the game has ended or failed, is kept for this tab and the page starts again to
// replay it, as ?replay= does with a file from the site; the game's reader has the last word.
(function () {
  const status = document.getElementById("status");
  const keptKey = "skyscree-watched";
  const folder = "dropped/"; // where a kept recording seems to lie, for the replay's verdict
  // The largest recording the game's reader takes (16 MiB): a larger file is refused unread.
  window.largestRecording = 16 * 1024 * 1024;

  // The recording kept for path, as bytes, or null.
  window.droppedRecording = function (path) {
    const kept = JSON.parse(sessionStorage.getItem(keptKey) || "null");
    return kept && kept.path === path ? new TextEncoder().encode(kept.text) : null;
  };

  function problemWith(bytes) {
    const space = Module._skyscreeRecordingSpace(bytes.length);
    Module.HEAPU8.set(bytes, space);
    const answer = Module._skyscreeRecordingProblem();
    let end = answer;
    while (Module.HEAPU8[end] !== 0) end++;
    return new TextDecoder().decode(Module.HEAPU8.subarray(answer, end));
  }

  // A line about the file that gives way to the help line at the player's next action.
  function tell(text) {
    status.textContent = text;
    for (const type of ["keydown", "touchend"])
      window.addEventListener(type, () => window.showHelp && window.showHelp(), { once: true, capture: true });
  }

  async function watch(file) {
    const running = window.gameRunning && window.gameRunning();
    if (file.size > window.largestRecording)
      return tell(`skyscree: ${file.name}: not watched: ${Math.ceil(file.size / (1024 * 1024))} MB, ` +
        `more than the ${window.largestRecording / (1024 * 1024)} MB a recording can have`);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const problem = running ? problemWith(bytes) : "";
    if (problem) return tell(`skyscree: ${file.name}:${problem}`);
    const path = folder + file.name.replace(/[^\w.-]/g, "_");
    try {
      sessionStorage.setItem(keptKey, JSON.stringify({ path, text: new TextDecoder().decode(bytes) }));
    } catch (error) {
      return tell(`skyscree: ${file.name}: too large to keep for watching`);
    }
    location.search = "?replay=" + encodeURIComponent(path);
  }

  const chooser = document.getElementById("recording");
  document.getElementById("watch").addEventListener("click", () => chooser.click());
  chooser.addEventListener("change", () => {
    if (chooser.files.length) watch(chooser.files[0]);
    chooser.value = "";
  });
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length) watch(event.dataTransfer.files[0]);
  });
})();
