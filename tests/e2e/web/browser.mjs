// Headless Chromium on a page of build-web/site served from 127.0.0.1, with
// two things the test adds to every page before its scripts run: a clock
// the test can speed up (the page's clock and its timers together, as
// faketime does for a process) and a recorder of what the page's
// AudioWorklet sends to the speakers.
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import puppeteer from "puppeteer-core";

const kTypes = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// A plain static server: no special headers, as any would be.
export function serve(root) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    const file = join(root, path.endsWith("/") ? path + "index.html" : path);
    if (!file.startsWith(root)) return response.writeHead(403).end();
    try {
      statSync(file);
      response.writeHead(200, { "content-type": kTypes[extname(file)] ?? "application/octet-stream" });
      response.end(readFileSync(file));
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` })),
  );
}

export function findChromium() {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on PATH");
}

const kPlayerUnlike = [
  "--disable-background-timer-throttling",
  "--disable-renderer-backgrounding",
  "--disable-backgrounding-occluded-windows",
  "--mute-audio",
];

// autoplay: sound may start with no gesture, as the tests need.
// extraArgs: more of Chromium's switches, for a benchmark.
export async function launch({ autoplay = true, extraArgs = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "zodaruv-chromium-"));
  const args = [
    "--headless=new",
    `--autoplay-policy=${autoplay ? "no-user-gesture-required" : "document-user-activation-required"}`,
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--disable-gpu",
    "--disable-quic",
    `--user-data-dir=${profile}`,
    ...extraArgs,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  // Chromium as a player has it: puppeteer would otherwise keep hidden tabs'
  // timers at full speed and the sound muted.
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    args,
    defaultViewport: null,
    ignoreDefaultArgs: kPlayerUnlike,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Runs in the page before its own scripts.
function testHooks(initialScale) {
  const realNow = performance.now.bind(performance);
  const realSetTimeout = window.setTimeout.bind(window);
  let base = 0;
  let realBase = 0;
  let scale = initialScale;
  const now = () => base + (realNow() - realBase) * scale;
  Object.defineProperty(Performance.prototype, "now", { value: now, configurable: true });
  window.setTimeout = (fn, ms, ...rest) => realSetTimeout(fn, (ms || 0) / scale, ...rest);
  // The page's sleeps on its clock worker's timer: { id, ms }.
  const realPost = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (typeof message?.ms === "number") message = { ...message, ms: message.ms / scale };
    return realPost.call(this, message, ...rest);
  };
  window.__zodaruvTest = {
    setClockScale(s) {
      base = now();
      realBase = realNow();
      scale = s;
    },
    // A time of the browser's own clock (getOutputTimestamp's) on the page's.
    pageMs: (real) => base + (real - realBase) * scale,
    // Every change of the page's visibility, from its load.
    visibility: [document.visibilityState],
    chunks: [],
    recording: false,
    sampleRate: 0,
  };

  document.addEventListener("visibilitychange", () => window.__zodaruvTest.visibility.push(document.visibilityState));

  // Each picture the page draws, for a test to look at the moment it is
  // drawn: no polling to load the page meanwhile.
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    window.__zodaruvTest.onDraw?.(this);
  };

  const recorder = `
    class Recorder extends AudioWorkletProcessor {
      constructor() { super(); this.buffer = new Float32Array(4096); this.used = 0; this.start = 0; }
      process(inputs) {
        const input = inputs[0][0];
        if (this.used === 0) this.start = currentFrame;
        if (input) this.buffer.set(input, this.used); else this.buffer.fill(0, this.used, this.used + 128);
        this.used += 128;
        if (this.used === this.buffer.length) {
          this.port.postMessage({ start: this.start, samples: this.buffer }, [this.buffer.buffer]);
          this.buffer = new Float32Array(4096);
          this.used = 0;
        }
        return true;
      }
    }
    registerProcessor("zodaruv-test-recorder", Recorder);`;
  const recorderUrl = URL.createObjectURL(new Blob([recorder], { type: "text/javascript" }));
  const realConnect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (destination, ...rest) {
    const result = realConnect.call(this, destination, ...rest);
    if (destination instanceof AudioDestinationNode && this instanceof AudioWorkletNode) {
      const source = this;
      const context = this.context;
      window.__zodaruvTest.sampleRate = context.sampleRate;
      context.audioWorklet.addModule(recorderUrl).then(() => {
        const node = new AudioWorkletNode(context, "zodaruv-test-recorder", { numberOfInputs: 1, numberOfOutputs: 0 });
        node.port.onmessage = (m) => {
          const t = window.__zodaruvTest;
          if (!t.recording) return;
          if (t.chunks.length === 0) t.lastStart = m.data.start;
          t.chunks.push(m.data);
        };
        realConnect.call(source, node);
        window.__zodaruvTest.recorderReady = true;
      });
    }
    return result;
  };
}

// clockScale: how fast the page's clock runs from the start. hidden: a
// second tab is brought to the front before the page loads, as a player
// who switches tabs at once; page.cover is that tab.
export async function openPage(browser, url, { width = 1300, height = 1100, clockScale = 1, hidden = false } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  await page.evaluateOnNewDocument(testHooks, clockScale);
  if (hidden) {
    page.cover = await browser.newPage();
    await page.cover.bringToFront();
  }
  page.on("pageerror", (error) => console.error("page error:", error.message));
  page.on("console", (m) => {
    if (m.type() === "error") console.error("page console:", m.text());
  });
  await page.goto(url);
  return page;
}

export const setClockScale = (page, scale) => page.evaluate((s) => window.__zodaruvTest.setClockScale(s), scale);

export function startRecording(page) {
  return page.evaluate(() => {
    window.__zodaruvTest.chunks = [];
    window.__zodaruvTest.recording = true;
  });
}

// The recorded samples since startRecording, gap-free, as one Float32Array.
export async function stopRecording(page) {
  const { rate, base64 } = await page.evaluate(() => {
    const t = window.__zodaruvTest;
    t.recording = false;
    const chunks = t.chunks;
    t.chunks = [];
    for (let i = 1; i < chunks.length; ++i)
      if (chunks[i].start !== chunks[i - 1].start + chunks[i - 1].samples.length) throw new Error("recording has a gap");
    const total = chunks.reduce((n, c) => n + c.samples.length, 0);
    const all = new Float32Array(total);
    let at = 0;
    for (const c of chunks) {
      all.set(c.samples, at);
      at += c.samples.length;
    }
    const bytes = new Uint8Array(all.buffer);
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { rate: t.sampleRate, base64: btoa(binary) };
  });
  return { rate, samples: Buffer.from(base64, "base64") };
}

// The canvas as shown: a screenshot of the element in device pixels, as
// binary PPM.
export async function screenshotPpm(page, path) {
  const canvas = await page.$("#screen");
  const png = join(path + ".png");
  await canvas.screenshot({ path: png });
  execFileSync("convert", [png, "-depth", "8", path]);
  // Device pixels to a dot of the canvas.
  const shotWidth = Number(/^P6\s+(\d+)/.exec(readFileSync(path).subarray(0, 32).toString("latin1"))[1]);
  const width = await page.evaluate(() => document.getElementById("screen").width);
  return { scale: shotWidth / width };
}

// The canvas's own pixels, as binary PPM: cheap enough to poll, where a
// screenshot holds up the page's timers.
export async function canvasPpm(page, path) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array((data.length / 4) * 3);
    for (let i = 0, j = 0; i < data.length; i += 4, j += 3) rgb.set(data.subarray(i, i + 3), j);
    let binary = "";
    for (let i = 0; i < rgb.length; i += 0x8000) binary += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, base64: btoa(binary) };
  });
  writeFileSync(path, Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), Buffer.from(base64, "base64")]));
}

export function tempDir() {
  return mkdtempSync(join(tmpdir(), "zodaruv-web-"));
}
