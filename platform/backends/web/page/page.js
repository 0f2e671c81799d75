// The page around the program: the canvas it draws on, the keys it reads,
// the AudioWorklet its speaker sounds in, and the clock the worklet keeps
// to.
"use strict";

(() => {
  const canvas = document.getElementById("screen");
  const display = document.getElementById("display");
  const help = document.getElementById("help");
  const note = document.getElementById("note");
  const screenText = document.getElementById("screen-text");
  const context2d = canvas.getContext("2d");

  // The picture as large as the window allows, never cut off: a whole
  // number of device pixels or of CSS pixels to each of its pixels, the
  // larger that fits; smaller than one, the largest scale that fits.
  function fit() {
    const ratio = devicePixelRatio || 1;
    const full = document.fullscreenElement === display;
    const room = full
      ? Math.min(display.clientWidth / canvas.width, display.clientHeight / canvas.height)
      : Math.min(innerWidth / canvas.width, (innerHeight - help.offsetHeight - note.offsetHeight - 16) / canvas.height);
    const whole = Math.max(Math.floor(room * ratio) / ratio, Math.floor(room));
    const scale = whole > 0 ? whole : Math.max(room, 0.01);
    canvas.style.width = `${canvas.width * scale}px`;
    canvas.style.height = `${canvas.height * scale}px`;
  }
  addEventListener("resize", fit);
  document.addEventListener("fullscreenchange", fit);

  // The help line: what the page has to say, and while the program times
  // its waits against the clock, how far it is.
  const kHelp = help.textContent;
  const state = { ended: null, asking: false, timedMs: -1, keyWanted: false };
  function showHelp() {
    let text = kHelp;
    if (state.ended !== null)
      text = `The program has ended (exit code ${state.ended}). Reload the page to play again.`;
    else if (state.timedMs >= 0)
      text =
        "The program is timing its waits against the clock: about 100 s, " +
        `${Math.round(state.timedMs / 1000)} s so far. Then the letter rows play, Esc ends.`;
    if (state.asking && state.ended === null)
      text = "Click here or press a key to turn the sound on (that key is not given to the program). " + text;
    if (help.textContent !== text) help.textContent = text;
    fit();
  }
  // Until the program first asks for a key, its long waits are the timing.
  let timingSince = -1;
  function waiting(ms) {
    if (state.keyWanted || ms < 1000) return;
    if (timingSince < 0) timingSince = performance.now();
    state.timedMs = performance.now() - timingSince;
    showHelp();
  }
  // How late each of the last waits ended after its deadline, for whoever
  // measures the page.
  const clockState = { lateMs: [] };
  function waited(lateMs) {
    clockState.lateMs.push(lateMs);
    if (clockState.lateMs.length > 1000) clockState.lateMs.shift();
  }
  function wantsKey() {
    if (state.keyWanted) return;
    state.keyWanted = true;
    state.timedMs = -1;
    showHelp();
  }

  // For a screen reader: the text screen's rows as text, each row its own
  // line so that only the rows that change are read; the piano by its keys.
  const rows = [];
  for (let i = 0; i < 25; ++i) rows.push(screenText.appendChild(document.createElement("div")));
  function textRows(text) {
    text.split("\n").slice(0, 25).forEach((row, i) => {
      const line = row.trimEnd();
      if (rows[i].textContent !== line) rows[i].textContent = line;
    });
  }
  function describeScreen(textMode) {
    canvas.setAttribute("aria-label", textMode ? "The program's text screen" : "The program's piano");
    canvas.setAttribute("aria-describedby", textMode ? "screen-text" : "piano-keys");
    screenText.hidden = !textMode;
  }

  // The speaker ------------------------------------------------------------
  // The worklet has no clock of its own: it reports the frame of each
  // quantum it renders, and the page answers with the report that reached
  // it soonest, which ties frames to the page's clock. The audio thread
  // renders several quanta at once; the soonest report is the last of such
  // a run, so the quanta rendered lie no later than the page's clock says.
  // The audio clock drifts from the page's, so the tie follows recent
  // reports only.
  const kTieWindowMs = 2000;
  // Ahead of a quantum, changes may come this late from the page and still
  // fall on their sample: one quantum, the next that can still take them.
  const kDeviceFrames = 128;
  const kRestAfterChangeMs = 1000;
  const speaker = {
    context: null,
    node: null,
    reports: [],
    tie: null,
    last: 0, // divisor, for a context that starts late
    late: 0,
    lateAfterRest: 0,
    changedAt: -Infinity,
    resting: false, // the page put the audio to rest
    waking: null, // changes held while it wakes
  };

  function onWorkletMessage(message) {
    const m = message.data;
    if (m.type === "late") {
      if (m.afterRest) speaker.lateAfterRest += m.count;
      else speaker.late += m.count;
    }
    if (m.type === "rest") rest();
    if (m.type !== "frame") return;
    const arrival = performance.now();
    const rate = speaker.context.sampleRate;
    const reports = speaker.reports;
    reports.push({ frame: m.frame, pageMs: arrival, offset: arrival - (m.frame * 1000) / rate });
    while (reports.length > 1 && arrival - reports[0].pageMs > kTieWindowMs) reports.shift();
    let best = reports[0];
    for (const r of reports) if (r.offset < best.offset) best = r;
    if (best !== speaker.tie) {
      speaker.tie = best;
      speaker.node.port.postMessage({ type: "tie", frame: best.frame, pageMs: best.pageMs });
    }
  }

  async function startSpeaker() {
    const context = new AudioContext({ latencyHint: "interactive" });
    speaker.context = context;
    await context.audioWorklet.addModule("speaker_worklet.js");
    const wasm = await (await fetch("tone_worklet.wasm")).arrayBuffer();
    const node = new AudioWorkletNode(context, "zodaruv-speaker", {
      numberOfInputs: 0,
      outputChannelCount: [1],
      processorOptions: { wasm, deviceFrames: kDeviceFrames },
    });
    node.port.onmessage = onWorkletMessage;
    node.connect(context.destination);
    speaker.node = node;
    if (context.state !== "running") askForSound();
  }

  // Browsers let a page sound only after the user has done something on it.
  // The key that does it is not the program's.
  function askForSound() {
    state.asking = true;
    showHelp();
    addEventListener("pointerdown", turnSoundOn, true);
  }
  function turnSoundOn() {
    if (!state.asking) return;
    state.asking = false;
    showHelp();
    removeEventListener("pointerdown", turnSoundOn, true);
    speaker.context.resume().then(() => {
      // A note already sounding goes on from now.
      if (speaker.last) setSpeaker(performance.now(), speaker.last);
    });
  }

  function setSpeaker(atMs, divisor) {
    speaker.last = divisor;
    speaker.changedAt = performance.now();
    if (speaker.waking) return speaker.waking.push({ type: "tone", atMs, divisor });
    // Resting is silence already.
    if (speaker.resting) return divisor ? wake({ type: "tone", atMs, divisor }) : undefined;
    if (speaker.node && speaker.context.state === "running")
      speaker.node.port.postMessage({ type: "tone", atMs, divisor });
  }

  // Silence costs nothing: once the worklet has had nothing to play for a
  // while, the audio rests until the next change. Waking takes a few ms,
  // and the changes held meanwhile go late by that, keeping their spacing.
  function rest() {
    // The worklet may not have had the last changes yet when it said so.
    if (speaker.last || performance.now() - speaker.changedAt < kRestAfterChangeMs) return;
    if (speaker.resting || speaker.waking || speaker.context.state !== "running") return;
    speaker.resting = true;
    speaker.context.suspend();
  }
  function wake(change) {
    speaker.waking = [change];
    speaker.context.resume().then(() => {
      // The audio's frames stood still while the page's clock ran on.
      speaker.reports = [];
      speaker.tie = null;
      speaker.node.port.postMessage({ type: "untie" });
      for (const held of speaker.waking) speaker.node.port.postMessage(held);
      speaker.waking = null;
      speaker.resting = false;
    }, () => {}); // the program ended meanwhile
  }

  // Sleeps ---------------------------------------------------------------------
  // On the worker's timer, which keeps time while the tab is hidden; on the
  // page's own where there are no workers.
  const sleeper = { worker: null, waiting: new Map(), next: 0 };
  try {
    sleeper.worker = new Worker("clock_worker.js");
    sleeper.worker.onmessage = (message) => {
      const resolve = sleeper.waiting.get(message.data);
      sleeper.waiting.delete(message.data);
      if (resolve) resolve();
    };
  } catch (error) {
    console.warn("zodaruv: no worker for the clock:", error);
  }
  function sleep(ms) {
    return new Promise((resolve) => {
      if (!sleeper.worker) return setTimeout(resolve, ms);
      const id = sleeper.next++;
      sleeper.waiting.set(id, resolve);
      sleeper.worker.postMessage({ id, ms });
    });
  }

  // Keys ---------------------------------------------------------------------
  // Each key is translated at once by the program's key tables, which only
  // translate; the PC's keys wait here for the program's next step, and only
  // they are kept from the browser.
  const keys = { held: [], waiter: null, names: 0 };
  const kNameBytes = 32; // each of the two names in zodaruv_key_names()
  function translateKey(event) {
    keys.names ||= Module._zodaruv_key_names();
    Module.stringToUTF8(event.code, keys.names, kNameBytes);
    Module.stringToUTF8(event.key, keys.names + kNameBytes, kNameBytes);
    const modifiers =
      (event.shiftKey ? 1 : 0) |
      (event.ctrlKey ? 2 : 0) |
      (event.altKey ? 4 : 0) |
      (event.getModifierState("AltGraph") ? 8 : 0);
    return Module._zodaruv_translate_key(modifiers);
  }
  function nextKey() {
    if (keys.held.length) return Promise.resolve();
    return new Promise((resolve) => (keys.waiter = resolve));
  }
  let programEnded = false;
  addEventListener("keydown", (event) => {
    if (state.asking) return turnSoundOn();
    // The page's own keys, which the PC never gave the program.
    if (pageKey(event)) return event.preventDefault();
    // Once the program has ended, the keys are the browser's again.
    if (!Module.calledRun || programEnded) return;
    const number = translateKey(event);
    if (!number) return;
    event.preventDefault();
    keys.held.push(number);
    const resolve = keys.waiter;
    keys.waiter = null;
    resolve?.();
  });

  // Alt+Enter and F11: the screen alone, as large as it fits, black around.
  // Print Screen, which the PC's BIOS kept for itself: the screen as it is
  // drawn, 1:1, as a PNG download (on release: some systems give a page
  // only that).
  function pageKey(event) {
    const plain = !event.ctrlKey && !event.shiftKey && !event.metaKey;
    if ((event.code === "Enter" && event.altKey && plain) || (event.code === "F11" && plain && !event.altKey)) {
      if (!event.repeat) toggleFullscreen();
      return true;
    }
    return event.code === "PrintScreen";
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else display.requestFullscreen?.().catch((error) => console.warn("zodaruv: no fullscreen:", error));
  }
  addEventListener("keyup", (event) => {
    if (event.code !== "PrintScreen") return;
    event.preventDefault();
    saveScreenshot();
  });
  // The desktop's screenshot is the window's 640x480 frame: text mode's 400
  // rows stretched onto it, each frame row the dot row nearest its centre.
  function shownAsTheWindowDoes() {
    const kWidth = 640;
    const kHeight = 480;
    if (canvas.height === kHeight) return canvas;
    const from = context2d.getImageData(0, 0, canvas.width, canvas.height);
    const to = new ImageData(kWidth, kHeight);
    for (let y = 0; y < kHeight; ++y) {
      const row = Math.floor(((2 * y + 1) * canvas.height) / (2 * kHeight));
      to.data.set(from.data.subarray(row * kWidth * 4, (row + 1) * kWidth * 4), y * kWidth * 4);
    }
    const frame = document.createElement("canvas");
    frame.width = kWidth;
    frame.height = kHeight;
    frame.getContext("2d").putImageData(to, 0, 0);
    return frame;
  }
  function saveScreenshot() {
    const t = new Date();
    const two = (n) => String(n).padStart(2, "0");
    const name =
      `zodaruv-${t.getFullYear()}${two(t.getMonth() + 1)}${two(t.getDate())}-` +
      `${two(t.getHours())}${two(t.getMinutes())}${two(t.getSeconds())}.png`;
    shownAsTheWindowDoes().toBlob((blob) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, "image/png");
  }

  // Text mode blinks on its own clock, whatever the program does.
  let textMode = true;
  let blinkTimer = 0;
  function blink() {
    blinkTimer = 0;
    if (!textMode) return;
    const next = Module._zodaruv_tick();
    blinkTimer = setTimeout(blink, Math.max(1, next));
  }

  window.Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onRuntimeInitialized: () => blink(),
    zodaruv: {
      keys: keys.held,
      nextKey,
      show(rgba, width, height) {
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
          fit();
        }
        context2d.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      },
      textMode(on) {
        textMode = on;
        describeScreen(on);
        if (on && !blinkTimer) blinkTimer = setTimeout(blink, 0);
      },
      textRows,
      waiting,
      waited,
      clockState,
      wantsKey,
      speaker: setSpeaker,
      sleep,
      ended(code) {
        programEnded = true;
        state.ended = code;
        showHelp();
        // Nothing of the program's runs on: the picture stays as it was.
        textMode = false;
        clearTimeout(blinkTimer);
        sleeper.worker?.terminate();
        speaker.context?.close();
        document.body.dataset.exitCode = String(code);
      },
      speakerState: speaker,
    },
  };

  // The piano is played on a keyboard, which a phone or tablet may not have.
  if (matchMedia("(pointer: coarse)").matches && !matchMedia("(any-pointer: fine)").matches) note.hidden = false;
  describeScreen(true);
  showHelp();
  canvas.focus();
  // Kept for play without the network once the page has been seen.
  navigator.serviceWorker?.register("service_worker.js").catch((error) => console.warn("zodaruv: offline copy:", error));
  startSpeaker().catch((error) => console.error("zodaruv: no sound:", error));
})();
