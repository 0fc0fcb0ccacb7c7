"use strict";
// Keeps the site's files for playing without a network. The build writes in its version, a
// hash of those files, so a new build installs beside the old one, takes over at once and
// throws the old files away: nobody has to clear anything.
const version = "@SITE_VERSION@";
const files = [@SITE_FILES@];
const kept = "skyscree-" + version;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kept).then((cache) => cache.addAll(
    ["./", ...files].map((file) => new Request(file, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("skyscree-") && name !== kept)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept file when there is one (the page's options in its address do not matter), else
// the network: a replay from the site, say.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(kept)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((file) => file || fetch(event.request)));
});
