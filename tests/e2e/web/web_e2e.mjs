// The web page end to end in headless Chromium: the calibration with its
// clock sped up, its report; the piano picture against the program's own
// headless framebuffer; a table of keys, each blanking its own box and
// sounding its tone in the AudioWorklet; Esc to the credits; Ctrl+Break.
//
//   node web_e2e.mjs SITE_DIR TOOLS_DIR WORK_DIR [SCENARIO...]
//   TOOLS_DIR holds the native picture_tool, audio_analyse, canvas_text_reader.
//   SCENARIO: gesture, play, break, fit or hidden; all unless any is named.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { KnownDevices } from "puppeteer-core";
import { join } from "node:path";
import {
  canvasPpm,
  launch,
  openPage,
  screenshotPpm,
  serve,
  setClockScale,
  startRecording,
  stopRecording,
} from "./browser.mjs";

const [site, tools, work, ...chosen] = process.argv.slice(2);
const kScenarios = ["gesture", "play", "break", "fit", "hidden"];
const unknown = chosen.filter((name) => !kScenarios.includes(name));
if (unknown.length) {
  console.error(`no such scenario: ${unknown.join(" ")}`);
  process.exit(2);
}
const wanted = (...names) => names.some((name) => chosen.length === 0 || chosen.includes(name));
const tool = (name) => join(tools, name);
const failures = [];
function expect(what, ok, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${ok || !detail ? "" : ": " + detail}`);
  if (!ok) failures.push(what);
}
const expectEq = (what, got, want) => expect(what, got === want, `got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The text screen: rows of {text, fg, bg}. From the canvas's pixels, or
// as shown on the page, scaled, from a screenshot (which holds up the
// page's timers: only while the program waits for a key or has ended).
let shots = 0;
async function readText(page, { asShown = false } = {}) {
  const ppm = join(work, `text${shots++}.ppm`);
  const scale = asShown ? (await screenshotPpm(page, ppm)).scale : (await canvasPpm(page, ppm), 1);
  const out = execFileSync(tool("canvas_text_reader"), [ppm, "0", "0", String(scale)]).toString().split("\n");
  return out.slice(0, 25).map((line) => {
    const [text, fg, bg] = line.split("\t");
    return { text: text.trimEnd(), fg, bg };
  });
}
// Polls only the row's own dots, which costs the page nothing that could
// make its waits late, then reads the whole screen.
async function waitForText(page, row, pattern, seconds) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
    const inked = await page.evaluate((r) => {
      const canvas = document.getElementById("screen");
      if (canvas.height !== 400) return false;
      const dots = canvas.getContext("2d").getImageData(0, r * 16, 640, 16).data;
      return dots.some((v, i) => i % 4 !== 3 && v !== 0);
    }, row);
    if (!inked) continue;
    const rows = await readText(page);
    if (pattern.test(rows[row].text)) return rows;
  }
  throw new Error(`row ${row} never matched ${pattern}`);
}
// The colour of a row's text: the foreground of its first non-blank cell.
const inkOf = (row) => row.fg[row.text.search(/\S/)];

async function waitFor(page, fn, arg, seconds, what) {
  try {
    await page.waitForFunction(fn, { timeout: seconds * 1000, polling: 10 }, arg);
  } catch {
    throw new Error(`timed out waiting for ${what}`);
  }
}
const ended = (page, seconds) =>
  waitFor(page, () => document.body.dataset.exitCode !== undefined, undefined, seconds, "the program's end").then(() =>
    page.evaluate(() => Number(document.body.dataset.exitCode)),
  );

// Sped up no more than this: the program sleeps on the timer until some
// 50 ms of its clock before a 10 s deadline, and takes a page held up by up
// to five seconds of its clock as on time; sped up, those are less in real
// time, and must stay more than the timers' lateness and the stalls of a
// loaded machine.
const kCalibrationSpeedUp = 2;

function writePpm(path, width, height, rgba) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) rgba.copy(rgb, i * 3, i * 4, i * 4 + 3);
  writeFileSync(path, Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), rgb]));
}

// The page as a screen reader has it: Chromium's accessibility tree, each
// node's role, name, description and live setting.
async function accessible(page) {
  const cdp = await page.createCDPSession();
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  await cdp.detach();
  return nodes
    .filter((n) => !n.ignored)
    .map((n) => ({
      role: n.role?.value,
      name: n.name?.value ?? "",
      description: n.description?.value ?? "",
      live: n.properties?.find((p) => p.name === "live")?.value.value,
    }));
}
const canvasNode = (nodes) => nodes.find((n) => n.role === "image");
const helpLine = (page) => page.$eval("#help", (e) => e.textContent);

// The program's own picture (picture_tool expect) against one seen on the page.
function samePicture(want, got, scale) {
  try {
    execFileSync(tool("picture_tool"), ["compare", join(work, want), join(work, got), "0", "0", String(scale)], {
      stdio: "inherit",
    });
    return true;
  } catch {
    return false;
  }
}

// The tones of a recording: [onset, length, ..., Hz] in samples.
let recordings = 0;
function analyse(samples, rate) {
  const raw = join(work, `notes${recordings++}.f32`);
  writeFileSync(raw, samples);
  return execFileSync(tool("audio_analyse"), [raw, String(rate), "f32"])
    .toString()
    .trim()
    .split("\n")
    .filter((l) => l)
    .map((l) => l.split(" ").map(Number));
}

const kTimerClockHz = 1193181;
// Keys across the three rows and both ends of the scale: [key, Hz, box x, box y].
const kKeys = [
  ["q", 150, 30, 197],
  ["]", 260, 556, 197],
  ["a", 19, 48, 278],
  ["l", 531, 429, 278],
  ["'", 650, 515, 278],
  ["z", 25, 80, 358],
  ["/", 115, 510, 358],
];

// The page's own keys at the piano: fullscreen on and off, a screenshot
// as a download; the program hears none of them.
async function pageKeysAtThePiano(browser, page) {
  await startRecording(page);
  await sleep(300);

  await page.keyboard.down("Alt");
  await page.keyboard.press("Enter");
  await page.keyboard.up("Alt");
  await waitFor(page, () => document.fullscreenElement?.id === "display", undefined, 5, "fullscreen").catch(() => {});
  await sleep(300);
  const full = await page.evaluate(() => {
    const display = document.getElementById("display").getBoundingClientRect();
    const screen = document.getElementById("screen").getBoundingClientRect();
    return {
      element: document.fullscreenElement?.id,
      scale: screen.width / 640,
      left: screen.left - display.left,
      right: display.right - screen.right,
      top: screen.top - display.top,
      bottom: display.bottom - screen.bottom,
      room: Math.min(display.width / 640, display.height / 480),
    };
  });
  expectEq("Alt+Enter: the screen's element is fullscreen", full.element, "display");
  expect(
    "fullscreen: the largest whole-number scale, centred",
    full.scale === Math.floor(full.room) && Math.abs(full.left - full.right) <= 1 && Math.abs(full.top - full.bottom) <= 1,
    JSON.stringify(full),
  );
  await page.keyboard.press("F11");
  await waitFor(page, () => document.fullscreenElement === null, undefined, 5, "the end of fullscreen").catch(() => {});
  expectEq("F11: fullscreen off again", await page.evaluate(() => document.fullscreenElement), null);

  const shot = await printScreen(browser, page);
  if (shot) {
    execFileSync("convert", [shot, "-depth", "8", join(work, "shot.ppm")]);
    expect("Print Screen: the piano's picture at 1:1", samePicture("piano.ppm", "shot.ppm", 1));
  }
  await sleep(300);
  const { rate, samples } = await stopRecording(page);
  expectEq("the page's own keys play no note", analyse(samples, rate).length, 0);
}

// Print Screen, and the path of the PNG the page gave as a download.
let downloadFolders = 0;
async function printScreen(browser, page) {
  const downloads = join(work, `downloads${downloadFolders++}`);
  mkdirSync(downloads, { recursive: true });
  const cdp = await browser.target().createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.keyboard.press("PrintScreen");
  let shot;
  for (let i = 0; i < 50 && !shot; ++i, await sleep(100))
    shot = readdirSync(downloads).find((f) => /^zodaruv-\d{8}-\d{6}\.png$/.test(f));
  await cdp.detach();
  expect("Print Screen: a download named zodaruv-YYYYMMDD-HHMMSS.png", !!shot, readdirSync(downloads).join(" "));
  return shot && join(downloads, shot);
}

// In a browser that wants a gesture before sound: the key that gives it
// is not the program's, so the report it would have answered stays.
async function playScenario(browser, url) {
  const page = await openPage(browser, url, { clockScale: kCalibrationSpeedUp });
  await askedForSound(page, "key");
  await waitForText(page, 1, /^please {2}wait\.\.\.9$/, 40);
  const timing = await helpLine(page);
  expect("the help line says the program times the clock, about 100 s, and how far", /timing.*about 100 s, [1-9]\d* s so far/.test(timing), timing);
  await waitForText(page, 23, /^Press any key to continue\.\.\.$/, 120);
  await sleep(1000);
  expectEq("key: the report still waits for its key", (await readText(page))[23].text, "Press any key to continue...");
  // Read while the program waits for its key: Chromium builds the tree on
  // the page's thread, which would hold up a sped-up wait.
  let nodes = await accessible(page);
  const names = nodes.map((n) => n.name).filter((n) => n);
  expectEq("a screen reader: the canvas is the text screen", canvasNode(nodes)?.name, "The program's text screen");
  expect("a screen reader: the rows are in a polite live region", nodes.some((n) => n.live === "polite"));
  for (const row of [/^please\s+wait\.\.\.10$/, /^please\s+wait\.\.\.1$/, /Rerada's koef\. on your PC =\s+\d\.\d{3}$/, /^Press any key to continue\.\.\.$/])
    expect(`a screen reader: a row ${row}`, names.some((n) => row.test(n)), names.join(" | "));
  const rows = await readText(page, { asShown: true });
  for (let i = 0; i < 10; ++i) {
    expectEq(`countdown row ${i}`, rows[i].text, `please  wait...${10 - i}`);
    expectEq(`countdown row ${i} light grey`, inkOf(rows[i]), "7");
  }
  expectEq("row 11", rows[11].text, "        gg, man :)!");
  expectEq("row 11 blue", inkOf(rows[11]), "1");
  const coefMatch = /^ Rerada's koef\. on your PC = {7}( *\d+\.\d{3})$/.exec(rows[13].text);
  expect("row 13 gives the coefficient in a field of 10", coefMatch?.[1].length === 10, rows[13].text);
  const coef = coefMatch ? Number(coefMatch[1]) : 1;
  expectEq("the coefficient", coefMatch?.[1].trim(), "1.000");
  expectEq("row 13 red", inkOf(rows[13]), "4");
  expectEq("row 16", rows[16].text, " Koefficient Rerada-a = it's:");
  expectEq("row 16 yellow", inkOf(rows[16]), "e");
  expectEq("row 17", rows[17].text, "How does your PC faster then 'PC-Duzado' =)");
  expectEq("row 17 white", inkOf(rows[17]), "f");
  expect("rows 12, 14, 15, 18-22 blank", [12, 14, 15, 18, 19, 20, 21, 22].every((r) => rows[r].text === ""));
  expect("all on black", rows.every((r) => /^0+$/.test(r.bg)));

  // Real time from here: the page's tie to the audio clock settles again.
  await setClockScale(page, 1);
  await sleep(3000);
  await page.keyboard.press("Space");
  await waitFor(page, () => document.getElementById("screen").height === 480, undefined, 10, "the piano");
  expect("the help line is the page's own again", !/timing/.test(await helpLine(page)), await helpLine(page));
  nodes = await accessible(page);
  expectEq("a screen reader: the canvas is the piano", canvasNode(nodes)?.name, "The program's piano");
  expect(
    "a screen reader: the piano's keys, row by row",
    ["Q W E R T Y U I O P [ ]", "A S D F G H J K L ; '", "Z X C V B N M , . /"].every((row) =>
      canvasNode(nodes)?.description.includes(row),
    ),
    canvasNode(nodes)?.description,
  );
  await sleep(300);
  await waitFor(page, () => window.__zodaruvTest.recorderReady, undefined, 10, "the recorder");
  await sleep(1000);
  await startRecording(page);
  await sleep(300);
  // Reading the whole picture holds up the page, and its note with it: done
  // only for a note outside the recording.
  async function pressAndSee(key, x, y, keepFrame) {
    // The first picture drawn with the box black: which boxes are, and the
    // whole picture when asked for.
    await page.evaluate(
      ({ boxes, x, y, keepFrame }) => {
        const t = window.__zodaruvTest;
        t.seen = new Promise((resolve) => {
          const timer = setTimeout(() => resolve(null), 400);
          t.onDraw = (context) => {
            const black = ([bx, by]) =>
              context.getImageData(bx, by, 21, 21).data.every((v, i) => i % 4 === 3 || v === 0);
            if (!black([x, y])) return;
            t.onDraw = null;
            clearTimeout(timer);
            // Kept for later: sending it now would hold up the page.
            if (keepFrame) t.frame = context.getImageData(0, 0, 640, 480).data;
            resolve({ blacked: boxes.filter(black) });
          };
        });
      },
      { boxes: kKeys.map(([, , bx, by]) => [bx, by]), x, y, keepFrame },
    );
    await page.keyboard.press(key);
    const seen = await page.evaluate(() => window.__zodaruvTest.seen);
    expect(`${key}: its box turns black`, !!seen);
    if (seen) expectEq(`${key}: only its own box is black`, JSON.stringify(seen.blacked), JSON.stringify([[x, y]]));
    await sleep(450);
  }
  for (const [key, , x, y] of kKeys) await pressAndSee(key, x, y, false);
  await sleep(300);
  const { rate, samples } = await stopRecording(page);
  const tones = analyse(samples, rate);
  expectEq("one tone per key", tones.length, kKeys.length);
  // The program waits trunc(coefficient * 200) ms: just under 1, shown as
  // 1.000, would make every note 199 ms.
  const waits = new Set([200]);
  const lengths = [];
  kKeys.forEach(([key, hz], i) => {
    const tone = tones[i];
    if (!tone) return;
    const [, length, , frequency] = tone;
    const want = kTimerClockHz / Math.floor(kTimerClockHz / hz);
    const ppm = ((frequency - want) / want) * 1e6;
    expect(`${key}: pitch within 10 ppm of ${want.toFixed(4)} Hz`, Math.abs(ppm) <= 10, `${frequency} Hz, ${ppm.toFixed(2)} ppm`);
    const wait = [...waits].find((ms) => Math.abs(length - (ms * rate) / 1000) <= 1);
    expect(`${key}: length is the program's wait within one sample`, wait !== undefined, `${length} samples at ${rate} Hz`);
    lengths.push(wait);
  });
  expect("every note waits the same", new Set(lengths).size <= 1, lengths.join(" "));
  const late = await page.evaluate(() => Module.zodaruv.speakerState.late);
  expectEq("no change reached the worklet after its sample", late, 0);

  // A screenshot holds up the page's timers: the picture as shown is taken
  // once the recorded notes are over (the picture is the same before them).
  execFileSync(tool("picture_tool"), ["expect", work]);
  const { scale } = await screenshotPpm(page, join(work, "piano.shot.ppm"));
  let same = true;
  try {
    execFileSync(tool("picture_tool"), ["compare", join(work, "piano.ppm"), join(work, "piano.shot.ppm"), "0", "0", String(scale)], {
      stdio: "inherit",
    });
  } catch {
    same = false;
  }
  expect("the piano picture as shown is the program's own, pixel for pixel", same);
  // Crisp on screens of any density: a whole number of device pixels to a dot.
  for (const ratio of [1.5, 2, 3]) {
    await page.setViewport({ width: 1300, height: 1100, deviceScaleFactor: ratio });
    await sleep(300);
    const shot = await screenshotPpm(page, join(work, `piano.${ratio}.ppm`));
    expect(
      `at devicePixelRatio ${ratio}: ${shot.scale} device pixels a dot, each the program's own`,
      Number.isInteger(shot.scale) && samePicture("piano.ppm", `piano.${ratio}.ppm`, shot.scale),
    );
  }
  await page.setViewport({ width: 1300, height: 1100, deviceScaleFactor: 1 });
  await sleep(300);


  {
    await pressAndSee("q", 30, 197, true);
        const frame = await page.evaluate(() => {
          const bytes = window.__zodaruvTest.frame;
          let binary = "";
          for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
          return btoa(binary);
        });
        writePpm(join(work, "note.shot.ppm"), 640, 480, Buffer.from(frame, "base64"));
        let noteSame = true;
        try {
          execFileSync(tool("picture_tool"), ["compare", join(work, "note.ppm"), join(work, "note.shot.ppm"), "0", "0", "1"], {
            stdio: "inherit",
          });
        } catch {
          noteSame = false;
        }
    expect("q: the picture during its note is the program's own", noteSame);
  }

  await pageKeysAtThePiano(browser, page);

  await page.keyboard.press("Escape");
  await waitForText(page, 23, /For lamers/, 10);
  const credits = await readText(page, { asShown: true });
  expect("credits: rows 0-21 blank", credits.slice(0, 22).every((r) => r.text === ""));
  expectEq("credits: row 22", credits[22].text, "                                                    03-08-24-21-52");
  expectEq("credits: row 23", credits[23].text, " For lamers. By lamers.");
  expect("credits: light grey", inkOf(credits[22]) === "7" && inkOf(credits[23]) === "7");
  expectEq("exit code after the credits", await ended(page, 10), 0);
  nodes = await accessible(page);
  expect(
    "a screen reader: the credits",
    nodes.some((n) => /^\s*For lamers\. By lamers\.$/.test(n.name)),
    nodes.map((n) => n.name).filter((n) => n).join(" | "),
  );
  expect("the help line: ended, with exit code 0", /ended \(exit code 0\)/.test(await helpLine(page)));
  await page.close();
}

// A player who has seen the page once, comes back with the network gone,
// and switches to another tab for the whole calibration: the page loads
// from its offline copy, the waits keep the page's clock all the same, so
// the notes keep theirs.
async function hiddenScenario(browser, url, server) {
  const page = await openPage(browser, url, { clockScale: kCalibrationSpeedUp });
  await waitFor(page, () => navigator.serviceWorker.controller !== null, undefined, 20, "the offline copy");
  server.close();
  server.closeAllConnections();
  page.cover = await browser.newPage();
  await page.cover.bringToFront();
  await page.reload();
  expect("offline: the page came from its offline copy", await page.evaluate(() => navigator.serviceWorker.controller !== null));
  await waitForText(page, 23, /^Press any key to continue\.\.\.$/, 150);
  const seen = await page.evaluate(() => window.__zodaruvTest.visibility);
  expectEq("the page stayed hidden for the whole calibration", JSON.stringify(seen), JSON.stringify(["hidden"]));
  await page.bringToFront();
  await page.cover.close();
  const rows = await readText(page);
  const coef = / = {7}( *\d+\.\d{3})$/.exec(rows[13].text)?.[1].trim();
  expectEq("hidden: the coefficient", coef, "1.000");
  await setClockScale(page, 1);
  await sleep(3000);
  await page.keyboard.press("Space");
  await waitFor(page, () => document.getElementById("screen").height === 480, undefined, 10, "the piano");
  await waitFor(page, () => window.__zodaruvTest.recorderReady, undefined, 10, "the recorder");
  await sleep(1500);
  // Silence costs nothing: the audio rests until the next note.
  expectEq("at rest: the audio is suspended", await page.evaluate(() => Module.zodaruv.speakerState.context.state), "suspended");
  await startRecording(page);
  await sleep(300);
  for (let i = 0; i < 3; ++i) {
    // The last note's page is held up from 80 ms before its deadline,
    // before the wait's last spin, to 30 ms after, as a busy machine holds
    // it.
    if (i === 2)
      await page.evaluate(() =>
        addEventListener(
          "keydown",
          () =>
            setTimeout(() => {
              for (const end = performance.now() + 110; performance.now() < end; );
            }, 120),
          { capture: true, once: true },
        ),
      );
    await page.keyboard.press("q");
    await sleep(450);
  }
  const { rate, samples } = await stopRecording(page);
  expectEq("hidden: no change came late but those the audio's wake held", await page.evaluate(() => Module.zodaruv.speakerState.late), 0);
  const lengths = analyse(samples, rate).map(([, length]) => length);
  expect(
    "hidden: three notes, the first from rest, the last held up at its end, each the program's 200 ms within one sample",
    lengths.length === 3 && lengths.every((l) => Math.abs(l - rate / 5) <= 1),
    `${lengths.join(" ")} samples at ${rate} Hz`,
  );

  // Ctrl+Break at the piano stops it there: the picture stays, the page
  // says how the program ended.
  await page.keyboard.down("Control");
  await page.keyboard.press("Pause");
  await page.keyboard.up("Control");
  expectEq("Ctrl+Break at the piano: exit code", await ended(page, 10), 255);
  await canvasPpm(page, join(work, "break.ppm"));
  execFileSync(tool("picture_tool"), ["expect", work]);
  expect("Ctrl+Break at the piano: the piano picture stays", samePicture("piano.ppm", "break.ppm", 1));
  expect(
    "Ctrl+Break at the piano: the help line says the program ended with 255",
    /ended.*255/.test(await page.evaluate(() => document.getElementById("help").textContent)),
  );
  await page.close();
}

async function breakScenario(browser, url) {
  const page = await openPage(browser, url, { clockScale: kCalibrationSpeedUp });
  await waitForText(page, 0, /^please {2}wait\.\.\.10$/, 30);
  // Keys while the program is suspended in its wait: the page knows at
  // once which are the PC's, keeps only those from the browser, and gives
  // back all it used for them.
  const flood = await page.evaluate(() => {
    const kinds = [
      ["KeyQ", "q", {}, true],
      ["ShiftLeft", "Shift", { shiftKey: true }, false],
      ["Equal", "=", { ctrlKey: true }, false], // the browser's zoom
      ["Digit0", "0", { ctrlKey: true }, false],
      ["KeyT", "t", { ctrlKey: true }, true], // Ctrl+T, the PC's ^T
      ["F5", "F5", {}, true],
    ];
    const heap = () => Module._sbrk(0);
    const before = { stack: Module.stackSave(), heap: heap() };
    const wrong = new Set();
    for (let i = 0; i < 200000; ++i) {
      const [code, key, mods, taken] = kinds[i % kinds.length];
      const event = new KeyboardEvent("keydown", { code, key, ...mods, cancelable: true, bubbles: true });
      document.getElementById("screen").dispatchEvent(event);
      if (event.defaultPrevented !== taken) wrong.add(`${code} ${JSON.stringify(mods)}`);
    }
    return { wrong: [...wrong], stack: Module.stackSave() - before.stack, heap: heap() - before.heap };
  });
  expectEq("200,000 keys: only the PC's were kept from the browser", flood.wrong.join(", "), "");
  expectEq("200,000 keys: the stack is where it was", flood.stack, 0);
  expectEq("200,000 keys: the heap is where it was", flood.heap, 0);
  // In the middle of the second wait: noticed once its line is out.
  await page.keyboard.down("Control");
  await page.keyboard.press("Pause");
  await page.keyboard.up("Control");
  expectEq("exit code after Ctrl+Break", await ended(page, 20), 255);
  const rows = await readText(page, { asShown: true });
  // The text screen saved as the window would: its 400 rows on 480.
  const shot = await printScreen(browser, page);
  if (shot) {
    const size = execFileSync("identify", ["-format", "%wx%h", shot]).toString();
    expectEq("Print Screen in text mode: the window's 640x480 frame", size, "640x480");
  }
  expectEq("row 0", rows[0].text, "please  wait...10");
  expectEq("row 1 is the next countdown line", rows[1].text, "please  wait...9");
  expectEq("row 2 is ^C", rows[2].text, "^C");
  expect("nothing after it", rows.slice(3).every((r) => r.text === ""));
  await page.close();
}

// Where the browser wants a gesture before sound, the page asks for one
// and the sound comes on with it: a click here, a key in the play
// scenario.
async function askedForSound(page, how) {
  await waitFor(page, () => /turn the sound on/.test(document.getElementById("help").textContent), undefined, 10, "the request for a gesture");
  expect(`${how}: the help line says the key is not given to the program`, /not given to the program/.test(await helpLine(page)));
  expectEq(`${how}: the sound waits for a gesture`, await page.evaluate(() => Module.zodaruv.speakerState.context.state), "suspended");
  if (how === "click") await page.click("#screen");
  else await page.keyboard.press("Space");
  await waitFor(page, () => Module.zodaruv.speakerState.context.state !== "suspended" || Module.zodaruv.speakerState.resting, undefined, 10, "the sound to come on");
  expect(`${how}: the request is gone once the sound is on`, !(await helpLine(page)).includes("sound on"));
}

async function gestureScenario(browser, url) {
  const page = await openPage(browser, url);
  await askedForSound(page, "click");
  await page.close();
}

// Any window: a whole number of device or CSS pixels to a picture pixel
// where one fits, else the largest scale that fits; never cut off. On a
// device without a keyboard, a word that the piano needs one.
async function fitScenario(browser, url) {
  const page = await openPage(browser, url);
  await waitForText(page, 0, /./, 20).catch(() => {});
  const cases = [
    // [width, height, devicePixelRatio, CSS pixels to a picture pixel]
    [1300, 1100, 1, 2],
    [1093, 614, 1.25, 1], // 1366x768 at 125 %
    [1000, 700, 2, 1.5], // three device pixels
    [800, 600, 3, 1],
    [500, 400, 1, 500 / 640],
    [300, 900, 2, 300 / 640],
  ];
  for (const [width, height, ratio, scale] of cases) {
    const what = `${width}x${height} at ${ratio}`;
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    await sleep(200);
    const box = await page.evaluate(() => {
      const r = document.getElementById("screen").getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height, pictureWidth: document.getElementById("screen").width };
    });
    expect(`${what}: scale ${scale.toFixed(3)}`, Math.abs(box.width / box.pictureWidth - scale) < 0.002, JSON.stringify(box));
    expect(
      `${what}: all of it in the window`,
      box.x >= 0 && box.y >= 0 && box.x + box.width <= width + 0.01 && box.y + box.height <= height + 0.01,
      JSON.stringify(box),
    );
  }
  expect("with a keyboard: no word about one", await page.$eval("#note", (e) => e.hidden));
  // Installable: the manifest's icons are the picture in its 16 colours,
  // each as large as it says.
  const icons = await page.evaluate(async () => {
    const manifest = await (await fetch(document.querySelector("link[rel=manifest]").href)).json();
    const out = [];
    for (const icon of manifest.icons) {
      const png = new DataView(await (await fetch(new URL(icon.src, document.baseURI))).arrayBuffer());
      out.push({ sizes: icon.sizes, width: png.getUint32(16), height: png.getUint32(20), bits: png.getUint8(24), type: png.getUint8(25) });
    }
    return { display: manifest.display, icons: out };
  });
  expectEq("the manifest: standalone", icons.display, "standalone");
  expect("the manifest: an icon of 192 and of 512 pixels", ["192x192", "512x512"].every((s) => icons.icons.some((i) => i.sizes === s)));
  for (const icon of icons.icons)
    expect(
      `icon ${icon.sizes}: that large, 16 colours from a palette`,
      icon.sizes === `${icon.width}x${icon.height}` && icon.type === 3 && icon.bits === 4,
      JSON.stringify(icon),
    );
  await page.close();
  const phone = await browser.newPage();
  await phone.emulate(KnownDevices["iPhone 13"]);
  await phone.goto(url);
  expect("on a phone: the piano needs a keyboard", await phone.$eval("#note", (e) => !e.hidden && /keyboard/.test(e.textContent)));
  const box = await phone.$eval("#screen", (e) => e.getBoundingClientRect().toJSON());
  expect("on a phone: all of the screen in the window", box.x >= 0 && box.right <= 390.01, JSON.stringify(box));
  await phone.close();
}

const { server, url } = await serve(site);
const run = async (name, scenario, ...args) => {
  console.log(`== ${name}`);
  try {
    await scenario(...args);
  } catch (error) {
    expect(`${name}: runs to its end`, false, error.message);
  }
};
try {
  if (wanted("gesture", "play")) {
    const asking = await launch({ autoplay: false });
    try {
      if (wanted("gesture")) await run("gesture", gestureScenario, asking, url);
      if (wanted("play")) await run("play", playScenario, asking, url);
    } finally {
      await asking.close();
    }
  }
  if (wanted("break", "fit", "hidden")) {
    const browser = await launch();
    try {
      if (wanted("break")) await run("break", breakScenario, browser, url);
      if (wanted("fit")) await run("fit", fitScenario, browser, url);
      // Last: it stops the server.
      if (wanted("hidden")) await run("hidden", hiddenScenario, browser, url, server);
    } finally {
      await browser.close();
    }
  }
} finally {
  server.close();
  server.closeAllConnections();
}
if (failures.length) {
  console.log(`${failures.length} check(s) failed`);
  process.exit(1);
}
console.log("all checks passed");
