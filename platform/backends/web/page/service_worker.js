// The page's files kept for play without the network: from the network
// while it answers, so a new build is seen at once, else from the copy
// kept at the last visit.
"use strict";

const kCache = "zodaruv";
const kFiles = [
  "./",
  "index.html",
  "page.js",
  "zodaruv.js",
  "zodaruv.wasm",
  "zodaruv.data",
  "speaker_worklet.js",
  "tone_worklet.wasm",
  "clock_worker.js",
  "manifest.webmanifest",
  "icon-48.png",
  "icon-192.png",
  "icon-512.png",
];

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(kCache)
      .then((cache) => cache.addAll(kFiles))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(kCache).then((cache) => cache.put(request, copy)));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true }).then((kept) => kept ?? Response.error())),
  );
});
