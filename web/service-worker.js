// The page's offline copy: the first visit stores the page, the game's script, its wasm, its worker and
// its data; later visits start from the copy, with or without a network. The cache's name carries the
// build's version (a hash of the shipped files, written in at build time), so a new build installs a new
// copy and the old one is deleted once it takes over.
'use strict';
const VERSION = '@TALOMIR_WEB_VERSION@';
const CACHE = 'talomir-' + VERSION;
const FILES = [
  './', 'index.html', 'talomir.js', 'talomir.wasm', 'talomir.worker.js', 'talomir.data',
  'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('talomir-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The threads need a cross-origin isolated page. A host that cannot send the two headers gets them from
// here, from the second load on (the first one registers this worker).
function isolated(response) {
  if (!response || response.type === 'opaque' || response.status === 0) return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, {ignoreSearch: true}).then((hit) => hit || fetch(request)).then(isolated)));
});
