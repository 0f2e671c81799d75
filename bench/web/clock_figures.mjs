// The page's clock in headless Chromium as a player has it (timers
// throttled): how late each way of waking the page is, in front and hidden,
// and how many whole calibrations give 1.000 and notes of 200 ms, in front
// and with the tab hidden throughout. Prints, asserts nothing.
//
//   node clock_figures.mjs SITE_DIR TOOLS_DIR WORK_DIR [FRONT HIDDEN]
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { join } from "node:path";
import {
  canvasPpm,
  launch,
  openPage,
  serve,
  setClockScale,
  startRecording,
  stopRecording,
} from "../../tests/e2e/web/browser.mjs";

const [site, tools, work, frontArg, hiddenArg] = process.argv.slice(2);
const kFront = Number(frontArg ?? 20);
const kHidden = Number(hiddenArg ?? 5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const fmt = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)].toFixed(2)}, max ${s[s.length - 1].toFixed(2)} ms`;
};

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

// One calibration, its coefficient as the report shows it, then three notes.
async function calibrate(browser, url, hidden) {
  const context = await browser.createBrowserContext();
  const page = await openPage(context, url, { hidden });
  for (;;) {
    await sleep(1000);
    const done = await page.evaluate(() => {
      const c = document.getElementById("screen");
      return c.height === 400 && c.getContext("2d").getImageData(0, 23 * 16, 640, 16).data.some((v, i) => i % 4 !== 3 && v);
    });
    if (done) break;
  }
  const seen = await page.evaluate(() => window.__zodaruvTest.visibility.join(" "));
  const ppm = join(work, `report${Math.random()}.ppm`);
  await canvasPpm(page, ppm);
  const rows = execFileSync(join(tools, "canvas_text_reader"), [ppm, "0", "0", "1"]).toString().split("\n");
  const coef = / = {7}( *\d+\.\d{3})/.exec(rows[13])?.[1].trim() ?? "?";
  return { context, page, coef, seen };
}

async function notes(run) {
  const { page } = run;
  await page.bringToFront();
  await page.cover?.close();
  await setClockScale(page, 1);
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
// Intensive throttling after 20 s hidden rather than five minutes.
const browser = await launch({ extraArgs: ["--enable-features=IntensiveWakeUpThrottling:grace_period_seconds/20"] });
console.log(`load average at the start: ${loadavg().map((l) => l.toFixed(1)).join(" ")} on ${cpus().length} cores`);
console.log("Ways to wake the page (Chromium's intensive throttling after 20 s hidden instead of 300 s):");
await wakeFigures(browser, url, "in front", 0, 40);
await wakeFigures(browser, url, "hidden 1 s", 1, 40);
await wakeFigures(browser, url, "hidden 25 s", 25, 10);

console.log(
  `Whole calibrations at the real clock, side by side: ${kFront} in front (each its own window), ${kHidden} hidden behind another tab`,
);
// Started apart over one 10 s wait, as pages of different players would be:
// started together, every page would spin out the end of its waits at once.
const kinds = [...Array(kFront).fill("front"), ...Array(kHidden).fill("hidden")];
const runs = await Promise.all(
  kinds.map((where, i) =>
    sleep((i * 10000) / kinds.length)
      .then(() => calibrate(browser, url, where === "hidden"))
      .then((r) => ({ ...r, where })),
  ),
);
const tally = { front: [0, 0], hidden: [0, 0] };
for (const run of runs) {
  const lengths = await notes(run).catch((error) => [`(not recorded: ${error.message})`]);
  const good = run.coef === "1.000" && lengths.length === 3 && lengths.every((l) => Math.abs(l - 200) < 0.03);
  tally[run.where][0] += good ? 1 : 0;
  tally[run.where][1] += 1;
  console.log(`  ${run.where.padEnd(6)} visibility ${run.seen.padEnd(14)} coefficient ${run.coef}, notes ${lengths.join(" ")} ms`);
}
console.log(`load average at the end: ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
for (const [where, [good, all]] of Object.entries(tally))
  console.log(`${where}: ${good} of ${all} calibrations gave 1.000 and three notes of 200 ms`);
await browser.close();
server.close();
