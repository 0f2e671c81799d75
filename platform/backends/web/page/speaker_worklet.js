// The speaker in the audio thread: the project's tone synthesis, compiled
// to its own WebAssembly module, rendering each quantum at the page-clock
// time the page's tie gives it.
"use strict";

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
    this.port.onmessage = (message) => {
      const m = message.data;
      if (m.type === "tone") this.tone.tone_push(m.atMs, m.divisor);
      else if (m.type === "tie") this.tie = m;
    };
  }

  process(inputs, outputs) {
    this.port.postMessage({ type: "frame", frame: currentFrame });
    const out = outputs[0][0];
    if (!this.tie) return true;
    const nowMs = this.tie.pageMs + ((currentFrame - this.tie.frame) * 1000) / sampleRate;
    const at = this.tone.tone_render(out.length, nowMs);
    out.set(new Float32Array(this.tone.memory.buffer, at, out.length));
    const late = this.tone.tone_last_late();
    if (late) this.port.postMessage({ type: "late", count: late });
    return true;
  }
}

registerProcessor("zodaruv-speaker", SpeakerProcessor);
