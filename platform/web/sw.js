// The page's service worker: it keeps one build of the game (the page, the manifest and the files
// named after their content) in a cache named after the build, and serves the page from it, so
// that the game starts without the network. A new build is a new worker (its build hash differs):
// it fills its own cache, takes over, and deletes every older build's cache; the page already
// running keeps the files it has loaded, and the next load starts the new build.
// tools/web/package.js fills in the build's hash and its files.
'use strict';

const kPrefix = 'wriggle-';
const kCache = kPrefix + '{{{ BUILD }}}';
const kFiles = {{{ PRECACHE }}};

self.addEventListener('install', (event) => {
  // The files named after their content come from the browser's cache when the page has just
  // loaded them; the page is asked again (it may be newer than the browser's copy).
  event.waitUntil(caches.open(kCache)
    .then((cache) => cache.addAll(kFiles.map((f) => new Request(f, { cache: f === './' ? 'no-cache' : 'default' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith(kPrefix) && k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // Any page of the game's folder is the page (what follows a # or a ? is the page's to read).
  const key = request.mode === 'navigate' ? './' : request;
  event.respondWith(caches.open(kCache)
    .then((cache) => cache.match(key, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
