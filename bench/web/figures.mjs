// Figures of the web page in headless Chromium; prints them, asserts
// nothing. Run through figures.sh, which builds the page and the tools.
//
//   node figures.mjs SITE_DIR TOOLS_DIR WORK_DIR [NOTES]
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { join } from "node:path";
import { launch, openPage, serve, setClockScale, startRecording, stopRecording } from "../../tests/e2e/web/browser.mjs";

const [site, tools, work, notesArg] = process.argv.slice(2);
const kNotes = Number(notesArg ?? 30);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const range = (xs) => `${Math.min(...xs).toFixed(2)} … ${Math.max(...xs).toFixed(2)}`;

// Every canvas draw and every key, on the page's clock.
function marks() {
  window.__marks = { draws: [], keys: [] };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    window.__marks.draws.push(performance.now());
  };
  // The page's clock, which the test may have sped up: not the event's stamp.
  addEventListener("keydown", () => window.__marks.keys.push(performance.now()), true);
}

const { server, url } = await serve(site);
console.log(`load average at the start: ${loadavg().map((l) => l.toFixed(1)).join(" ")} on ${cpus().length} cores`);
const browser = await launch();
const cdp = await browser.target().createCDPSession();
const rendererCpu = async () => {
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  return processInfo.filter((p) => p.type === "renderer").reduce((s, p) => s + p.cpuTime, 0);
};
const allCpu = async () => (await cdp.send("SystemInfo.getProcessInfo")).processInfo.reduce((s, p) => s + p.cpuTime, 0);

// The CPU time of each thread of a process, in ns, from the kernel's
// scheduler (the process figures above count in 10 ms ticks).
function threadNs(pid) {
  const out = new Map();
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim();
      const ns = Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").split(" ")[0]);
      out.set(`${name} (${tid})`, ns);
    } catch {} // a thread that ended meanwhile
  }
  return out;
}
// The page's own renderer: the one whose threads include its clock worker.
async function pageRenderer() {
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  return processInfo
    .filter((p) => p.type === "renderer")
    .map((p) => p.id)
    .find((pid) => [...threadNs(pid).keys()].some((name) => name.startsWith("DedicatedWorker")));
}
// Share of a core the process used over `seconds`, and the threads that ran.
async function processShare(pid, seconds) {
  const before = threadNs(pid);
  const start = performance.now();
  await sleep(seconds * 1000);
  const after = threadNs(pid);
  const ms = performance.now() - start;
  let total = 0;
  const ran = [];
  for (const [name, ns] of after) {
    const used = ns - (before.get(name) ?? 0);
    total += used;
    if (used >= 1e6) ran.push(`${name} ${(used / 1e6).toFixed(0)} ms`);
  }
  return { percent: (total / 1e6 / ms) * 100, ran: ran.join(", ") || "none over 1 ms" };
}

const loads = [];
for (let i = 0; i < 5; ++i) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(marks);
  await page.goto(url);
  await page.waitForFunction(() => window.__marks.draws.length > 0);
  loads.push(await page.evaluate(() => window.__marks.draws[0]));
  await page.close();
}
console.log(`page load to the first screen drawn: median ${median(loads).toFixed(1)} ms (${range(loads)} ms, 5 loads)`);

const page = await openPage(browser, url, { clockScale: 2 });
await page.evaluate(marks);
await page.waitForFunction(() => document.body.dataset.exitCode === undefined && document.getElementById("screen"), {});
// The calibration, sped up; then real time.
for (;;) {
  const done = await page.evaluate(() => {
    const c = document.getElementById("screen");
    return c.height === 400 && c.getContext("2d").getImageData(0, 23 * 16, 640, 16).data.some((v, i) => i % 4 !== 3 && v);
  });
  if (done) break;
  await sleep(200);
}
await setClockScale(page, 1);
await sleep(3000);
await page.keyboard.press("Space");
await page.waitForFunction(() => document.getElementById("screen").height === 480);
await sleep(2000);

// At rest: after a note, once its audio has had a second to go to rest.
await page.keyboard.press("q");
await sleep(2000);
const pagePid = await pageRenderer();
const all0 = await allCpu();
const idle = await processShare(pagePid, 30);
const idleAll = ((await allCpu()) - all0) / 30;
console.log(
  `CPU while the piano waits for a key, no note sounding (30 s from 2 s after a note): the page's renderer ${idle.percent.toFixed(3)} % of a core ` +
    `(threads that ran: ${idle.ran}); all of Chromium ${(idleAll * 100).toFixed(2)} % (10 ms ticks)`,
);

// Notes `gap` ms apart: key to the box drawn, to the first edge rendered
// (the worklet's frames on the page's clock, through the tie the page
// keeps), and to the first edge at the output as getOutputTimestamp says.
async function series(n, gap) {
  await startRecording(page);
  await sleep(300);
  const keysAt = [];
  const boxes = [];
  const outputs = [];
  for (let i = 0; i < n; ++i) {
    const before = await page.evaluate(() => ({ keys: window.__marks.keys.length, draws: window.__marks.draws.length }));
    await page.keyboard.press("q");
    await sleep(200 + gap);
    const m = await page.evaluate((b) => {
      const context = Module.zodaruv.speakerState.context;
      const stamp = context.getOutputTimestamp();
      return {
        key: window.__marks.keys[b.keys],
        draw: window.__marks.draws[b.draws],
        // The frame at the output at that page time.
        output: { frame: stamp.contextTime * context.sampleRate, pageMs: window.__zodaruvTest.pageMs(stamp.performanceTime) },
        tie: Module.zodaruv.speakerState.tie,
      };
    }, before);
    keysAt.push(m.key);
    boxes.push(m.draw - m.key);
    outputs.push(m);
  }
  await sleep(300);
  const { rate, samples } = await stopRecording(page);
  const startFrame = await page.evaluate(() => window.__zodaruvTest.lastStart);
  writeFileSync(join(work, "notes.f32"), samples);
  const tones = execFileSync(join(tools, "audio_analyse"), [join(work, "notes.f32"), String(rate), "f32"])
    .toString()
    .trim()
    .split("\n")
    .map((l) => l.split(" ").map(Number));
  // Each note on the tie and the output stamp taken just after it: a rest
  // between notes stops the frames, so each has its own.
  const rendered = tones.map(([onset], i) => {
    const { tie } = outputs[i];
    return tie.pageMs + ((startFrame + onset - tie.frame) * 1000) / rate - keysAt[i];
  });
  const heard = tones.map(([onset], i) => {
    const { output } = outputs[i];
    return output.pageMs + ((startFrame + onset - output.frame) * 1000) / rate - keysAt[i];
  });
  return { rate, tones, boxes, rendered, heard };
}

const playing = await series(kNotes, 200);
console.log(
  `key to the blanked box drawn on the canvas: median ${median(playing.boxes).toFixed(2)} ms (${range(playing.boxes)} ms, ${kNotes} notes)`,
);
console.log(
  `key to its first edge rendered in the worklet, while playing (200 ms apart): median ${median(playing.rendered).toFixed(2)} ms (${range(playing.rendered)} ms)`,
);
console.log(
  `key to its first edge at the output, as getOutputTimestamp says: median ${median(playing.heard).toFixed(2)} ms (${range(playing.heard)} ms); the context's baseLatency ${await page.evaluate(() => Module.zodaruv.speakerState.context.baseLatency * 1000)} ms, outputLatency ${await page.evaluate(() => Module.zodaruv.speakerState.context.outputLatency * 1000)} ms`,
);
const rested = await series(10, 1500);
console.log(
  `key to its first edge rendered, each note after 1.5 s of silence (the audio at rest): median ${median(rested.rendered).toFixed(2)} ms (${range(rested.rendered)} ms, 10 notes); at the output ${median(rested.heard).toFixed(2)} ms`,
);
const { rate, tones } = playing;
const lengths = tones.map(([, length]) => length);
const wait = Math.round(((median(lengths) / rate) * 1000));
const errors = lengths.map((l) => l - (wait * rate) / 1000);
const exact = errors.filter((e) => Math.abs(e) <= 1).length;
console.log(
  `note length against the program's wait of ${wait} ms: ${exact} of ${tones.length} within one sample; error ${range(errors)} samples at ${rate} Hz (${kNotes} keys)`,
);
const late = await page.evaluate(() => Module.zodaruv.speakerState.late);
console.log(`speaker changes that reached the worklet after their sample: ${late}`);
// Once the program has ended nothing of it runs on.
await page.keyboard.press("Escape");
await page.waitForFunction(() => document.body.dataset.exitCode === "0", { timeout: 30000 });
await sleep(1000);
const ended = await processShare(pagePid, 30);
console.log(`CPU once the program has ended (30 s): the page's renderer ${ended.percent.toFixed(3)} % of a core (threads that ran: ${ended.ran})`);
// For comparison: the same tab on an empty page.
await page.goto("about:blank");
await sleep(1000);
const blank0 = await rendererCpu();
await sleep(10000);
console.log(`CPU of the same tab on an empty page: ${((((await rendererCpu()) - blank0) / 10) * 100).toFixed(2)} % of a core (all renderers, 10 ms ticks)`);
await browser.close();
server.close();
