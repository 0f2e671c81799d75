// The page around the program: the canvas it draws on, the keys it reads,
// the AudioWorklet its speaker sounds in, and the clock the worklet keeps
// to.
"use strict";

(() => {
  const canvas = document.getElementById("screen");
  const help = document.getElementById("help");
  const context2d = canvas.getContext("2d");

  // The picture as large as the window allows, by a whole number of pixels.
  function fit() {
    const ratio = devicePixelRatio || 1;
    const room = Math.min(innerWidth / canvas.width, (innerHeight - help.offsetHeight - 16) / canvas.height);
    const devicePixels = Math.max(1, Math.floor(room * ratio)); // per picture pixel
    canvas.style.width = `${(canvas.width * devicePixels) / ratio}px`;
    canvas.style.height = `${(canvas.height * devicePixels) / ratio}px`;
  }
  addEventListener("resize", fit);

  // The speaker ------------------------------------------------------------
  // The worklet has no clock of its own: it reports the frame it renders
  // every few quanta, and the page answers with the report that reached it
  // soonest, which ties frames to the page's clock. The audio clock drifts
  // from the page's, so the tie follows recent reports only.
  const kTieWindowMs = 2000;
  // Ahead of a quantum, changes may come this late from the page and still
  // fall on their sample.
  const kDeviceFrames = 512;
  const speaker = {
    context: null,
    node: null,
    reports: [],
    tie: null,
    last: 0, // divisor, for a context that starts late
    late: 0,
  };

  function onWorkletMessage(message) {
    const m = message.data;
    if (m.type !== "frame") {
      if (m.type === "late") speaker.late += m.count;
      return;
    }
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
  const sound = { asking: false, line: "" };
  function askForSound() {
    sound.asking = true;
    sound.line = help.textContent;
    help.textContent =
      "Click here or press a key to turn the sound on (that key is not given to the program). " + sound.line;
    addEventListener("pointerdown", turnSoundOn, true);
  }
  function turnSoundOn() {
    if (!sound.asking) return;
    sound.asking = false;
    removeEventListener("pointerdown", turnSoundOn, true);
    speaker.context.resume().then(() => {
      help.textContent = sound.line;
      // A note already sounding goes on from now.
      if (speaker.last) setSpeaker(performance.now(), speaker.last);
    });
  }

  function setSpeaker(atMs, divisor) {
    speaker.last = divisor;
    if (speaker.node && speaker.context.state === "running")
      speaker.node.port.postMessage({ type: "tone", atMs, divisor });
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
    // Once the program has ended, the keys are the browser's again.
    if (!Module.calledRun || programEnded) return;
    if (sound.asking) return turnSoundOn();
    const number = translateKey(event);
    if (!number) return;
    event.preventDefault();
    keys.held.push(number);
    const resolve = keys.waiter;
    keys.waiter = null;
    resolve?.();
  });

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
        if (on && !blinkTimer) blinkTimer = setTimeout(blink, 0);
      },
      speaker: setSpeaker,
      sleep,
      ended(code) {
        programEnded = true;
        help.textContent = `The program has ended (exit code ${code}). Reload the page to play again.`;
        document.body.dataset.exitCode = String(code);
      },
      speakerState: speaker,
    },
  };

  fit();
  canvas.focus();
  startSpeaker().catch((error) => console.error("zodaruv: no sound:", error));
})();
