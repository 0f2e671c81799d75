// The program's sleeps, on a dedicated worker's timer: the browser slows a
// hidden tab's own timers to one wake a second, or one a minute after five
// minutes, but not a worker's, and its answer reaches the page at once.
"use strict";

onmessage = (message) => {
  const { id, ms } = message.data;
  setTimeout(() => postMessage(id), ms);
};
