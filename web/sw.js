// SPDX-License-Identifier: MIT
// The site's service worker: every file of the site in one cache, named by
// the files' content hash, so that after one visit the game starts with the
// network gone. tools/web.sh writes the name and the list: a new build is a
// new name, so these bytes change with it and the browser's update check
// (the page asks at each load and each time it is shown) installs the new
// files; the old cache goes once the new one is whole.
'use strict';
const CACHE = 'brelvane-shooter-@CONTENT_HASH@';
const FILES = [@SITE_FILES@];

self.addEventListener('install', (event) => {
  // Past the browser's HTTP cache, which may hold the previous build's.
  const fresh = FILES.map((file) => new Request(file, { cache: 'reload' }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('brelvane-shooter-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The site's own files from the cache; anything else from the network.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
