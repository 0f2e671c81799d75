// The speaker in the audio thread: the project's tone synthesis, compiled
// to its own WebAssembly module, rendering each quantum at the page-clock
// time the page's tie gives it.
"use strict";

// Silence this long, and the page may put the audio to rest.
const kRestQuanta = Math.ceil((sampleRate * 0.5) / 128);

class SpeakerProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { wasm, deviceFrames } = options.processorOptions;
    const module = new WebAssembly.Module(wasm);
    // The synthesis calls nothing outside itself; its C library's imports
    // are there but unused.
    const imports = {};
    for (const { module: from, name, kind } of WebAssembly.Module.imports(module))
      if (kind === "function") (imports[from] ??= {})[name] = () => 0;
    this.tone = new WebAssembly.Instance(module, imports).exports;
    if (this.tone._initialize) this.tone._initialize();
    this.tone.tone_start(sampleRate, deviceFrames);
    this.tie = null;
    this.resumed = false; // the audio has rested since the last tie
    this.silent = 0; // quanta
    this.port.onmessage = (message) => {
      const m = message.data;
      if (m.type === "tone") this.tone.tone_push(m.atMs, m.divisor);
      else if (m.type === "tie") this.tie = m;
      else if (m.type === "untie") {
        this.tie = null;
        this.resumed = true;
        this.silent = 0;
      }
    };
  }

  process(inputs, outputs) {
    this.port.postMessage({ type: "frame", frame: currentFrame });
    const out = outputs[0][0];
    if (!this.tie) return true;
    const nowMs = this.tie.pageMs + ((currentFrame - this.tie.frame) * 1000) / sampleRate;
    if (this.resumed) this.tone.tone_resume(nowMs);
    const at = this.tone.tone_render(out.length, nowMs);
    out.set(new Float32Array(this.tone.memory.buffer, at, out.length));
    // Changes that waited for the audio to wake are late by design: the
    // notes after them keep their spacing.
    const late = this.tone.tone_last_late();
    if (late) this.port.postMessage({ type: "late", count: late, afterRest: this.resumed });
    this.resumed = false;
    if (!this.tone.tone_idle()) this.silent = 0;
    else if (++this.silent % kRestQuanta === 0) this.port.postMessage({ type: "rest" });
    return true;
  }
}

registerProcessor("zodaruv-speaker", SpeakerProcessor);
