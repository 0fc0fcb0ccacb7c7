"use strict";
// Keeps the site's files for playing without a network: each build of each site (this
// worker's scope) in a cache of its own, so two sites in two folders of one host keep theirs.
// A new build installs beside the old one and takes over at once. A page names its build in
// the addresses of the game's files and gets that build's files, or none; an old build's
// files are deleted once no open page may still use them. The build writes in its build,
// its files and their sizes and sums, and the API's root from the page's module.
const build = "@SITE_BUILD@";
const files = [@SITE_FILES@];
const sums = @GAME_FILES@; // [size, "sha256-…"] of each of the game's files, by name
const apiRoot = @API_ROOT@; // where the score board's API starts: its answers are never kept
const scope = self.registration.scope;
const prefix = "skyscree " + scope + " ";
const kept = prefix + build;
const pageBuilds = new Map(); // the build each page this worker has seen runs, by client id

// Whether bytes have the size and SHA-256 sum the build gave.
async function matches(bytes, [size, sum]) {
  if (bytes.byteLength !== size) return false;
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return "sha256-" + btoa(String.fromCharCode(...digest)) === sum;
}

// Fetches each file once: the server is only asked whether the copy the page has just
// downloaded is still good. The game's files must be this build's; a redirected answer is
// kept as a plain one, since a redirect cannot answer a page's navigation.
async function keepFiles() {
  const cache = await caches.open(kept);
  try {
    const copies = await Promise.all(files.map(async (file) => {
      const answer = await fetch(file, { cache: "no-cache" });
      if (!answer.ok) throw new Error(`${file}: ${answer.status}`);
      const bytes = await answer.arrayBuffer();
      const name = file.replace(/\?.*/, "");
      if (sums[name] && !(await matches(bytes, sums[name]))) throw new Error(`${name} is not of build ${build}`);
      return new Response(bytes, { status: 200, statusText: answer.statusText, headers: answer.headers });
    }));
    await Promise.all(copies.map((copy, i) => cache.put(files[i], copy)));
  } catch (error) {
    await caches.delete(kept);
    throw error;
  }
}

// Deletes this site's caches of other builds when no open page of the site may use them: a
// page this worker has not seen may run any build.
async function dropUnused() {
  const pages = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
  const inUse = new Set([build]);
  for (const page of pages.filter((page) => page.url.startsWith(scope))) {
    if (!pageBuilds.has(page.id)) return;
    inUse.add(pageBuilds.get(page.id));
  }
  const names = await caches.keys();
  await Promise.all(names.filter((name) => name.startsWith(prefix) && !inUse.has(name.slice(prefix.length)))
    .map((name) => caches.delete(name)));
}

self.addEventListener("install", (event) => {
  event.waitUntil(keepFiles().then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim().then(dropUnused));
});

// A page tells its build once it runs.
self.addEventListener("message", (event) => {
  if (event.source && event.data && typeof event.data.build === "string") {
    pageBuilds.set(event.source.id, event.data.build);
    event.waitUntil(dropUnused());
  }
});

// The page itself, for a navigation to the site's folder or its index.html.
async function answerNavigation(event) {
  const path = new URL(event.request.url).pathname;
  const folder = new URL(scope).pathname;
  if (path === folder || path === folder + "index.html") {
    const page = await caches.match("index.html", { cacheName: kept });
    if (page) {
      pageBuilds.set(event.resultingClientId, build);
      return page;
    }
  }
  return fetch(event.request);
}

// A kept file of the build asked for (the page's options in its address do not matter),
// else the network: a replay from the site, say. Only this site's files are answered here;
// the score board's API goes to the network and is never kept.
self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  const api = url.pathname.startsWith(apiRoot) || url.pathname.startsWith(new URL(scope).pathname + apiRoot.slice(1));
  if (event.request.method !== "GET" || !url.href.startsWith(scope) || api) return;
  if (event.request.mode === "navigate") return event.respondWith(answerNavigation(event));
  const wanted = url.searchParams.get("build");
  if (wanted && event.clientId) pageBuilds.set(event.clientId, wanted);
  event.respondWith(caches.match(event.request, { cacheName: prefix + (wanted || build), ignoreSearch: true })
    .then((file) => file || fetch(event.request)));
});
