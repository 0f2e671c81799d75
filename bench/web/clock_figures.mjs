// The page's clock in headless Chromium as a player has it (timers
// throttled): how late each way of waking the page is, in front and hidden;
// then whole calibrations side by side, in front, with the tab hidden
// throughout, and hidden under Chromium's intensive throttling: how many give
// 1.000 and notes of 200 ms, and how late each of the program's waits ended.
// Prints, asserts nothing.
//
//   node clock_figures.mjs SITE_DIR TOOLS_DIR WORK_DIR [FRONT HIDDEN INTENSIVE]
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { join } from "node:path";
import {
  canvasPpm,
  launch,
  openPage,
  serve,
  startRecording,
  stopRecording,
} from "../../tests/e2e/web/browser.mjs";

const [site, tools, work, frontArg, hiddenArg, intensiveArg] = process.argv.slice(2);
const kFront = Number(frontArg ?? 20);
const kHidden = Number(hiddenArg ?? 5);
const kIntensive = Number(intensiveArg ?? 5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const fmt = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)].toFixed(2)}, max ${s[s.length - 1].toFixed(2)} ms`;
};
const within2 = (xs) => `${xs.filter((x) => x <= 2).length} of ${xs.length} within 2 ms`;

// Each candidate sleeps `ms` and says how late it woke, on the page.
function candidates() {
  const worker = new Worker(
    URL.createObjectURL(new Blob(["onmessage = (m) => setTimeout(() => postMessage(0), m.data)"], { type: "text/javascript" })),
  );
  const audio = new AudioContext();
  const clockSource = `class Tick extends AudioWorkletProcessor {
      process() { this.port.postMessage(0); return true; } }
    registerProcessor("tick", Tick);`;
  const ready = audio.audioWorklet
    .addModule(URL.createObjectURL(new Blob([clockSource], { type: "text/javascript" })))
    .then(() => {
      const node = new AudioWorkletNode(audio, "tick", { numberOfInputs: 0 });
      node.connect(audio.destination);
      return node;
    });
  const channel = new MessageChannel();
  window.__wake = {
    timeout: (ms) => new Promise((r) => setTimeout(r, ms)),
    worker: (ms) =>
      new Promise((r) => {
        worker.onmessage = r;
        worker.postMessage(ms);
      }),
    // Round trips through a channel until the deadline: never throttled,
    // never asleep either.
    channel: (ms) =>
      new Promise((r) => {
        const end = performance.now() + ms;
        channel.port1.onmessage = () => (performance.now() >= end ? r() : channel.port2.postMessage(0));
        channel.port2.postMessage(0);
      }),
    // The audio thread's quanta (128 frames) as a clock.
    audio: (ms) =>
      ready.then(
        (node) =>
          new Promise((r) => {
            const end = performance.now() + ms;
            node.port.onmessage = () => performance.now() >= end && r();
          }),
      ),
    async late(name, ms, n) {
      const out = [];
      for (let i = 0; i < n; ++i) {
        const start = performance.now();
        await this[name](ms);
        out.push(performance.now() - start - ms);
      }
      return out;
    },
  };
}

async function rendererCpu(browser) {
  browser.cdp ??= await browser.target().createCDPSession();
  const { processInfo } = await browser.cdp.send("SystemInfo.getProcessInfo");
  return processInfo.filter((p) => p.type === "renderer").reduce((s, p) => s + p.cpuTime, 0);
}

async function wakeFigures(browser, url, label, hide, n) {
  const page = await browser.newPage();
  await page.goto(url + "clock_worker.js");
  await page.evaluate(candidates);
  let cover;
  if (hide) {
    cover = await browser.newPage();
    await cover.bringToFront();
    await sleep(hide * 1000);
  }
  for (const name of ["timeout", "worker", "channel", "audio"]) {
    const cpu0 = await rendererCpu(browser);
    const t0 = Date.now();
    const late = await page.evaluate((name, n) => window.__wake.late(name, 50, n), name, name === "timeout" && hide ? (hide > 20 ? 2 : 5) : n);
    const visibility = await page.evaluate(() => document.visibilityState);
    const seconds = (Date.now() - t0) / 1000;
    const cpu = (((await rendererCpu(browser)) - cpu0) / seconds) * 100;
    console.log(
      `  ${label} (${visibility}), ${name.padEnd(7)}: 50 ms sleeps woke late by ${fmt(late)}; ${cpu.toFixed(1)} % of a core (renderers) (${late.length} sleeps, ${seconds.toFixed(1)} s)`,
    );
  }
  await cover?.close();
  await page.close();
}

// Chained timers of the page's own, as Chromium throttles them: the
// longest gap between two says which throttling the hidden page was under
// (1 s: the ordinary; a minute: the intensive).
function probeTimers() {
  const probe = (window.__probe = { gaps: [], last: performance.now() });
  const tick = () => {
    const now = performance.now();
    probe.gaps.push(now - probe.last);
    probe.last = now;
    setTimeout(tick, 50);
  };
  setTimeout(tick, 50);
}

// One calibration, its coefficient as the report shows it, then three notes.
// hidden: another tab in front before the page loads; "after load": once it
// has loaded, as a player who opens the page and goes to another tab (a
// page hidden once loaded comes under intensive throttling sooner).
async function calibrate(browser, url, hidden) {
  const context = await browser.createBrowserContext();
  const page = await openPage(context, url, { hidden: hidden === true });
  if (hidden) await page.evaluate(probeTimers);
  if (hidden === "after load") {
    page.cover = await context.newPage();
    await page.cover.bringToFront();
  }
  for (;;) {
    await sleep(1000);
    const done = await page.evaluate(() => {
      const c = document.getElementById("screen");
      return c.height === 400 && c.getContext("2d").getImageData(0, 23 * 16, 640, 16).data.some((v, i) => i % 4 !== 3 && v);
    });
    if (done) break;
  }
  const seen = await page.evaluate(() => window.__zodaruvTest.visibility.join(" "));
  const longestTimerGap = hidden ? await page.evaluate(() => Math.max(...window.__probe.gaps)) : 0;
  // When its long gaps ended, in s from the probe's start: a minute apart
  // under intensive throttling.
  const timerWakes = hidden
    ? await page.evaluate(() => {
        let t = 0;
        const wakes = [];
        for (const gap of window.__probe.gaps) if (((t += gap), gap > 5000)) wakes.push(Math.round(t / 1000));
        return wakes;
      })
    : [];
  const calibrationLate = await page.evaluate(() => [...Module.zodaruv.clockState.lateMs]);
  const ppm = join(work, `report${Math.random()}.ppm`);
  await canvasPpm(page, ppm);
  const rows = execFileSync(join(tools, "canvas_text_reader"), [ppm, "0", "0", "1"]).toString().split("\n");
  const coef = / = {7}( *\d+\.\d{3})/.exec(rows[13])?.[1].trim() ?? "?";
  return { context, page, coef, seen, longestTimerGap, timerWakes, calibrationLate };
}

async function notes(run) {
  const { page } = run;
  await page.bringToFront();
  await page.cover?.close();
  await sleep(3000);
  await page.keyboard.press("Space");
  await page.waitForFunction(() => document.getElementById("screen").height === 480 && window.__zodaruvTest.recorderReady);
  await sleep(1000);
  await startRecording(page);
  await sleep(300);
  for (let i = 0; i < 3; ++i) {
    await page.keyboard.press("q");
    await sleep(450);
  }
  const { rate, samples } = await stopRecording(page);
  run.noteLate = await page.evaluate(() => Module.zodaruv.clockState.lateMs.slice(-3));
  const raw = join(work, `notes${Math.random()}.f32`);
  writeFileSync(raw, samples);
  const lengths = execFileSync(join(tools, "audio_analyse"), [raw, String(rate), "f32"])
    .toString()
    .trim()
    .split("\n")
    .filter((l) => l)
    .map((l) => Number(l.split(" ")[1]));
  await run.context.close();
  return lengths.map((l) => ((l * 1000) / rate).toFixed(2));
}

const { server, url } = await serve(site);
// Chromium as shipped: a hidden page's chained timers wake once a second,
// and once a minute after five minutes hidden, too long for a calibration
// to reach; the second browser starts that after 10 s.
const browser = await launch();
const kGraceSeconds = 10;
const intensive = await launch({
  extraArgs: [`--enable-features=IntensiveWakeUpThrottling:grace_period_seconds/${kGraceSeconds}`],
});
console.log(`load average at the start: ${loadavg().map((l) => l.toFixed(1)).join(" ")} on ${cpus().length} cores`);
console.log("Ways to wake the page:");
await wakeFigures(browser, url, "in front", 0, 40);
await wakeFigures(browser, url, "hidden 1 s", 1, 40);

console.log(
  `Whole calibrations at the real clock, side by side: ${kFront} in front (each its own window), ${kHidden} hidden behind ` +
    `another tab, ${kIntensive} hidden once loaded, with Chromium's intensive throttling after ${kGraceSeconds} s instead of 300 s`,
);
// Started apart over one 10 s wait, as pages of different players would be:
// started together, every page would spin out the end of its waits at once.
const kinds = [...Array(kFront).fill("front"), ...Array(kHidden).fill("hidden"), ...Array(kIntensive).fill("intensive")];
const runs = await Promise.all(
  kinds.map((where, i) =>
    sleep((i * 10000) / kinds.length)
      .then(() =>
        calibrate(where === "intensive" ? intensive : browser, url, { front: false, hidden: true, intensive: "after load" }[where]),
      )
      .then((r) => ({ ...r, where })),
  ),
);
console.log(`load average after the calibrations: ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
const groups = Object.fromEntries(["front", "hidden", "intensive"].map((w) => [w, { good: 0, all: 0, waits: [], noteWaits: [], gaps: [] }]));
for (const run of runs) {
  const lengths = await notes(run).catch((error) => [`(not recorded: ${error.message})`]);
  const good = run.coef === "1.000" && lengths.length === 3 && lengths.every((l) => Math.abs(l - 200) < 0.03);
  const group = groups[run.where];
  group.good += good ? 1 : 0;
  group.all += 1;
  group.waits.push(...run.calibrationLate);
  group.noteWaits.push(...(run.noteLate ?? []));
  const gap = run.longestTimerGap
    ? `, its own chained timer's longest gap ${(run.longestTimerGap / 1000).toFixed(1)} s` +
      (run.timerWakes.length ? ` (woke after gaps over 5 s at ${run.timerWakes.join(", ")} s)` : "")
    : "";
  console.log(
    `  ${run.where.padEnd(9)} visibility ${run.seen.padEnd(14)} coefficient ${run.coef}, notes ${lengths.join(" ")} ms; ` +
      `10 s waits ended late by ${run.calibrationLate.map((l) => l.toFixed(1)).join(" ")} ms${gap}`,
  );
}
console.log(`load average at the end: ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
for (const [where, g] of Object.entries(groups)) {
  if (!g.all) continue;
  console.log(`${where}: ${g.good} of ${g.all} calibrations gave 1.000 and three notes of 200 ms`);
  console.log(`  its 10 s waits ended after their deadline by ${fmt(g.waits)}, ${within2(g.waits)}`);
  if (g.noteWaits.length)
    console.log(`  its notes' 200 ms waits (the page in front again) by ${fmt(g.noteWaits)}, ${within2(g.noteWaits)}`);
}
await intensive.close();
await browser.close();
server.close();
