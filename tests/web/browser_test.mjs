// The page, played in real browsers (Debian's Chromium and Firefox ESR,
// headless, through puppeteer-core) as a person plays it: each answer typed
// and sent with Enter, "Run again" pressed from the keyboard, hostile text
// pasted. Every transcript must hold the native program's bytes for the
// same input, and the exit status must be the native one. The page is
// served by a plain static file server (Python's http.server) on
// 127.0.0.1; a request to any other origin, or an error in the console,
// fails the test. A screenshot of a finished dialogue is kept.
//
//   node browser_test.mjs WEB_DIR NATIVE_SHAPECALC OUT_DIR [BROWSER...]
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import process from "node:process";
import puppeteer from "puppeteer-core";
import { serve } from "./static_server.mjs";

const [webDir, nativeProgram, outDir, ...only] = process.argv.slice(2);
const browsers = {
  chromium: {
    browser: "chrome",
    executablePath: "/usr/bin/chromium",
    // No sandbox as root; no background traffic (updates, sync, QUIC).
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--disable-quic",
           "--no-first-run"],
  },
  firefox: {
    browser: "firefox",
    executablePath: "/usr/bin/firefox-esr",
    extraPrefsFirefox: {
      "app.update.enabled": false,
      "browser.safebrowsing.downloads.remote.enabled": false,
      "network.captive-portal-service.enabled": false,
      "network.connectivity-service.enabled": false,
    },
  },
};

// Dialogues as typed: one answer per Enter; `end` presses Ctrl+D on an
// empty line afterwards.
const dialogues = [
  { name: "circle area, one answer a line", lines: ["circle", "area", "2"] },
  { name: "circle area on one line", lines: ["circle area 2"] },
  { name: "square perimeter", lines: ["square perimeter 3.3"] },
  { name: "square area", lines: ["square", "area 3.3"] },
  { name: "cuboid surface", lines: ["cuboid", "surface", "2", "3", "4"] },
  { name: "cuboid volume, exponents", lines: ["cuboid volume 1e10 1e10 1e30"] },
  { name: "unknown shape", lines: ["cube volume"] },
  { name: "unknown attribute", lines: ["circle", "diameter", "2"] },
  { name: "not a number", lines: ["circle area two"] },
  { name: "a long word", lines: [`${"x".repeat(300)} area`] },
  { name: "a word in UTF-8", lines: ["kreis fläche ∅"] },
  { name: "end of input at once", lines: [], end: true },
  { name: "end of input before the attribute", lines: ["circle"], end: true },
];
const MiB = 1 << 20;
const pastes = [
  { name: "3 MiB of blanks, then a word with NUL bytes",
    text: `${" ".repeat(3 * MiB)}cir\0cle\0 area 2\n`, yields: true },
  { name: "a 2 MiB number",
    text: `square area 0.${"0".repeat(2 * MiB)}1\n`, yields: true },
];

function native(input) {
  const r = spawnSync(nativeProgram, [], { input: Buffer.from(input, "utf8") });
  return { out: new TextDecoder().decode(r.stdout), status: r.status };
}

let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    console.log(`   FAILED: ${what}`);
  }
  return ok;
}

const finished = () => document.body.dataset.exitStatus !== undefined;
const waiting = () => !document.getElementById("line").disabled;

// The program's output as the page shows it, and its exit status.
async function transcriptOf(page) {
  await page.waitForFunction(finished, { timeout: 60000 });
  return page.evaluate(() => ({
    out: [...document.querySelectorAll("#transcript .stdout")]
      .map((s) => s.textContent).join(""),
    err: [...document.querySelectorAll("#transcript .stderr")]
      .map((s) => s.textContent).join(""),
    status: Number(document.body.dataset.exitStatus),
    yields: Number(document.body.dataset.yields),
  }));
}

// Presses "Run again" from the keyboard (it has the focus when a run ends)
// and waits for the new run's first prompt.
async function runAgain(page) {
  const focused = await page.evaluate(() => document.activeElement.id);
  check(focused === "again", `"Run again" has the focus (not "${focused}")`);
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.body.dataset.exitStatus === undefined &&
    !document.getElementById("line").disabled);
}

async function play(page, dialogue) {
  for (const line of dialogue.lines) {
    await page.keyboard.type(line);
    await page.keyboard.press("Enter");
    await page.waitForFunction(
      () => !document.getElementById("line").disabled ||
            document.body.dataset.exitStatus !== undefined);
    if (await page.evaluate(finished)) break;
  }
  if (dialogue.end && !(await page.evaluate(finished))) {
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyD");
    await page.keyboard.up("Control");
  }
}

// The paste event that a person's Ctrl+V makes, carrying `text`. (Firefox
// empties the clipboardData given to a script's event, so the event gets
// it as its own property.)
async function paste(page, text) {
  await page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData("text/plain", t);
    const event = new ClipboardEvent("paste", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "clipboardData", { value: data });
    document.getElementById("line").dispatchEvent(event);
  }, text);
}

function compare(name, got, input) {
  const want = native(input);
  const same = got.out === want.out && got.status === want.status && got.err === "";
  if (check(same, `${name}: the page differs from the native program`)) {
    console.log(`   ${name}: same bytes, status ${got.status}`);
  } else {
    console.log(`     page:   ${JSON.stringify(got.out.slice(-200))} status ${got.status} err ${JSON.stringify(got.err)}`);
    console.log(`     native: ${JSON.stringify(want.out.slice(-200))} status ${want.status}`);
  }
}

async function testBrowser(name, options, origin) {
  console.log(`== ${name}`);
  const profile = mkdtempSync(join(tmpdir(), `shapecalc-${name}-`));
  const browser = await puppeteer.launch({ headless: true, userDataDir: profile, ...options });
  try {
    const page = await browser.newPage();
    page.on("request", (request) => {
      const url = request.url();
      check(url.startsWith(`${origin}/`) || url.startsWith("data:"),
            `a request to another origin: ${url}`);
    });
    page.on("console", (message) => {
      check(message.type() !== "error", `console error: ${message.text()}`);
    });
    page.on("pageerror", (error) => check(false, `page error: ${error.message}`));

    await page.setViewport({ width: 1024, height: 768 });
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(waiting);
    let first = true;
    for (const dialogue of dialogues) {
      if (!first) await runAgain(page);
      first = false;
      await play(page, dialogue);
      const input = dialogue.lines.map((l) => `${l}\n`).join("");
      compare(dialogue.name, await transcriptOf(page), input);
      if (dialogue === dialogues[0]) {
        await page.screenshot({ path: join(outDir, `page-${name}.png`) });
      }
    }
    for (const p of pastes) {
      await runAgain(page);
      await paste(page, p.text);
      const got = await transcriptOf(page);
      compare(p.name, got, p.text);
      if (p.yields) check(got.yields > 0, `${p.name}: the page never got a turn`);
    }

    // Readable on a narrow screen (320 px, or 640 px at 200 % zoom): no
    // horizontal scrolling.
    await runAgain(page);
    await play(page, dialogues[9]);  // the long word
    await transcriptOf(page);
    for (const width of [320, 640]) {
      await page.setViewport({ width, height: 640 });
      const wide = await page.evaluate(() => document.documentElement.scrollWidth);
      check(wide <= width, `${width} px wide: the page is ${wide} px wide`);
    }
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

mkdirSync(outDir, { recursive: true });
const { server, origin } = await serve(webDir, "/index.html");
try {
  for (const [name, options] of Object.entries(browsers)) {
    if (only.length && !only.includes(name)) continue;
    await testBrowser(name, options, origin);
  }
} finally {
  server.kill();
}
console.log(failures ? `${failures} failures` : "every dialogue matched the native program");
process.exitCode = failures ? 1 : 0;
