// The page, played in real browsers (Debian's Chromium and Firefox ESR,
// headless, through puppeteer-core) as a person plays it: each answer typed
// and sent with Enter, "Run again" pressed from the keyboard, examples and
// links used, hostile text pasted. Every run's output must be the native
// program's bytes for the same input, byte for byte (the page's byte log,
// which "Save transcript" downloads), with the native exit status and the
// ending said in words. A screen reader must hear each prompt and the
// result once, with the focus left in the answer field: the live regions'
// changes are recorded. The dead ends (a page opened from a file, a
// browser without WebAssembly or without JavaScript, a module that traps)
// must each say what is wrong. The page is served by a plain static file
// server (Python's http.server) on 127.0.0.1; a request to any other
// origin, or an error in the console, fails the test. "Copy link" must
// carry the lines sent and the field's text, as lines. Chromium also checks
// the page offline, after one visit, answering from its own cache though
// another holds the same addresses, and the saved transcript file, and,
// served with long cache lifetimes, that an update's worker fills its cache
// from the server, that an update runs the new version's every file after
// one reload, online and offline, and that the service worker keeps other
// apps' caches and removes its own earlier ones. A screenshot of a
// finished dialogue is kept.
//
//   node browser_test.mjs WEB_DIR NATIVE_SHAPECALC OUT_DIR [BROWSER...]
import { spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync,
  writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import process from "node:process";
import puppeteer from "puppeteer-core";
import { browsers } from "./browsers.mjs";
import { serve, serveCached } from "./static_server.mjs";

const [webDir, nativeProgram, outDir, ...only] = process.argv.slice(2);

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
  // Cut at 255 bytes, in the middle of a character: invalid UTF-8 out.
  { name: "a long word cut inside a character", lines: [`${"é".repeat(200)} area`] },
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
  return { out: r.stdout, err: r.stderr, status: r.status };
}

let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    console.log(`   FAILED: ${what}`);
  }
  return ok;
}

const finished = () => document.body.dataset.ending !== undefined;
const waiting = () => document.getElementById("prompt").dataset.waiting === "yes";

// The program's output as the page kept it, byte for byte, its exit
// status, the ending in words, and where the focus is.
async function transcriptOf(page) {
  await page.waitForFunction(finished, { timeout: 60000 });
  const got = await page.evaluate(() => ({
    bytes: btoa(String.fromCharCode(...window.shapecalc.outputBytes())),
    status: Number(document.body.dataset.exitStatus),
    ending: document.body.dataset.ending,
    said: document.getElementById("status").textContent,
    yields: Number(document.body.dataset.yields),
    focus: document.activeElement.id,
  }));
  got.out = Buffer.from(got.bytes, "base64");
  return got;
}

// Presses "Run again" from the keyboard, and waits for the new run's first
// prompt; the focus goes back to the answer field.
async function runAgain(page) {
  await page.focus("#again");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.body.dataset.ending === undefined &&
    document.getElementById("prompt").dataset.waiting === "yes" &&
    document.activeElement.id === "line");
}

async function play(page, dialogue) {
  for (const line of dialogue.lines) {
    await page.keyboard.type(line);
    await page.keyboard.press("Enter");
    await page.waitForFunction(
      () => document.getElementById("prompt").dataset.waiting === "yes" ||
            document.body.dataset.ending !== undefined);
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

// Presses "Copy link" and returns the link it made, from what the page
// says (copied, or to copy by hand where the clipboard is not allowed).
async function copyLinkOf(page) {
  await page.click("#copy-link");
  await page.waitForFunction(() => /^(Link copied|Copy this link): /.test(document.getElementById("say").textContent));
  return (await page.$eval("#say", (e) => e.textContent)).replace(/^(Link copied|Copy this link): /, "");
}

// The ending the page must say for what the native program wrote.
function endingFor(out, status) {
  const text = out.toString("latin1");
  const last = text.trimEnd().split("\n").pop();
  if (status === 0 && /nan$/.test(last)) return /^Result: -?nan, not a number/;
  if (status === 0 && /inf$/.test(last)) return /^Result: -?inf, infinite/;
  if (status === 0) return new RegExp(`^Result: ${last.replace(".", "\\.")}$`);
  if (/Shape `/.test(last)) return /^Refused: “.*” is not a shape it knows/s;
  if (/Attribute `/.test(last)) return /^Refused: “.*” is not a quantity of that shape/s;
  return /^Ended$/;
}

function compare(name, got, input) {
  const want = native(input);
  const same = Buffer.compare(got.out, Buffer.concat([want.out, want.err])) === 0 &&
    got.status === want.status;
  if (check(same, `${name}: the page differs from the native program`)) {
    console.log(`   ${name}: same ${got.out.length} bytes, status ${got.status}: ${got.said.slice(0, 60)}`);
  } else {
    console.log(`     page:   ${JSON.stringify(got.out.toString("latin1").slice(-200))} status ${got.status}`);
    console.log(`     native: ${JSON.stringify(want.out.toString("latin1").slice(-200))} status ${want.status}`);
  }
  check(endingFor(want.out, want.status).test(got.ending),
        `${name}: the ending says "${got.ending}"`);
  check(got.said === `${got.ending}. Exit status ${got.status}`,
        `${name}: the status says "${got.said}"`);
  check(got.focus === "line", `${name}: the focus is on "${got.focus}", not the answer field`);
}

// Records every change of the page's live regions (what a screen reader
// would say), from the start of the page.
function recordLiveRegions() {
  window.liveChanges = [];
  const watch = () => {
    for (const region of document.querySelectorAll('[role="status"], [aria-live]:not([aria-live="off"])')) {
      new MutationObserver(() => {
        if (region.textContent) window.liveChanges.push([region.id, region.textContent]);
      }).observe(region, { childList: true, characterData: true, subtree: true });
    }
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", watch);
  else watch();
}

async function launch(name, options, extra = {}) {
  const profile = mkdtempSync(join(tmpdir(), `shapecalc-${name}-`));
  const browser = await puppeteer.launch({ headless: true, userDataDir: profile, ...options, ...extra,
    args: [...(options.args ?? []), ...(extra.args ?? [])],
    extraPrefsFirefox: { ...(options.extraPrefsFirefox ?? {}), ...(extra.extraPrefsFirefox ?? {}) } });
  return { browser, close: async () => { await browser.close(); rmSync(profile, { recursive: true, force: true }); } };
}

function watch(page, origin, { consoleErrors = true } = {}) {
  page.on("request", (request) => {
    const url = request.url();
    check(url.startsWith(`${origin}/`) || url.startsWith("data:") || url.startsWith("blob:"),
          `a request to another origin: ${url}`);
  });
  if (consoleErrors) {
    page.on("console", (message) => {
      check(message.type() !== "error", `console error: ${message.text()}`);
    });
  }
  page.on("pageerror", (error) => check(false, `page error: ${error.message}`));
}

async function testBrowser(name, options, origin) {
  console.log(`== ${name}`);
  const { browser, close } = await launch(name, options);
  try {
    const page = await browser.newPage();
    watch(page, origin);
    await page.evaluateOnNewDocument(recordLiveRegions);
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
        // Said once each: the three prompts, then the result with its status.
        const said = await page.evaluate(() => window.liveChanges);
        const expected = [["say", "Enter what shape you want to calc:"],
          ["say", "Enter what attribute you want to calc:"],
          ["say", "Enter radius of the circle:"],
          ["status", "Result: 12.566371. Exit status 0"]];
        check(JSON.stringify(said) === JSON.stringify(expected),
              `what a screen reader hears: ${JSON.stringify(said)}`);
        if (name === "chromium") {
          // The accessibility tree: the ending is a status whose text is the
          // result's words, and the focused node is the answer field.
          const nodes = [];
          const walk = (n) => { nodes.push(n); (n.children ?? []).forEach(walk); };
          walk(await page.accessibility.snapshot({ interestingOnly: false }));
          const status = nodes.find((n) => n.role === "status");
          const statusText = status ? JSON.stringify(status) : "";
          check(statusText.includes("Result: 12.566371"), `the accessibility tree's status: ${statusText}`);
          const focused = nodes.find((n) => n.focused);
          check(focused?.role === "textbox" && /Your answer/.test(focused.name ?? ""),
                `the accessibility tree's focus: ${JSON.stringify(focused)}`);
        }
      }
    }
    for (const p of pastes) {
      await runAgain(page);
      await paste(page, p.text);
      const got = await transcriptOf(page);
      compare(p.name, got, p.text);
      if (p.yields) check(got.yields > 0, `${p.name}: the page never got a turn`);
    }

    // An example is typed into the field, and runs with Enter; a line
    // typed after a run has ended starts the next.
    await page.click(".example:nth-of-type(1)");
    await page.evaluate(() => document.querySelectorAll(".example")[2].click());
    check(await page.$eval("#line", (l) => l.value) === "cuboid volume 2 3 4",
          "an example is typed into the field");
    await page.keyboard.press("Enter");
    compare("an example, after the end of a run", await transcriptOf(page), "cuboid volume 2 3 4\n");

    // A link carries a dialogue: typed into the field, nothing sent
    // before Enter.
    await page.goto("about:blank");
    await page.goto(`${origin}/index.html#circle%20area%202`);
    await page.waitForFunction(waiting);
    check(await page.$eval("#line", (l) => l.value) === "circle area 2", "the link's dialogue is in the field");
    check(await page.evaluate(() => document.getElementById("transcript").textContent) ===
          "Enter what shape you want to calc: \n", "nothing was sent before Enter");
    await page.keyboard.press("Enter");
    compare("a dialogue from a link", await transcriptOf(page), "circle area 2\n");

    // "Copy link" after typed lines, after a pasted block and with an
    // answer half typed: the link holds the lines sent in the run, then
    // the field's text, each line as it was; opened, it sends nothing by
    // itself; sent with Enter, it is echoed as those lines and gives what
    // the dialogue gave.
    const copied = [
      { name: "typed lines", lines: ["cuboid", "surface", "2", "3", "4"],
        enter: () => play(page, { lines: ["cuboid", "surface", "2", "3", "4"] }) },
      { name: "a pasted block", lines: ["circle", "area", "2"],
        enter: () => paste(page, "circle\narea\n2\n") },
      { name: "an answer half typed", lines: ["cuboid", "volume", "2 3"], rest: ["4"],
        enter: async () => {
          await play(page, { lines: ["cuboid", "volume"] });
          await page.keyboard.type("2 3");
        } },
    ];
    for (const c of copied) {
      await runAgain(page);
      await c.enter();
      if (!c.rest) await transcriptOf(page);
      const link = await copyLinkOf(page);
      const carried = decodeURIComponent(new URL(link).hash.slice(1));
      check(carried === c.lines.join("\n"), `the link after ${c.name} carries ${JSON.stringify(carried)}`);
      await page.goto("about:blank");
      await page.goto(link);
      await page.waitForFunction(waiting);
      check(await page.evaluate(() => document.getElementById("transcript").textContent) ===
            "Enter what shape you want to calc: \n", `a link after ${c.name}: something was sent before Enter`);
      await page.focus("#line");
      await page.keyboard.press("Enter");
      if (c.rest) await play(page, { lines: c.rest });
      const got = await transcriptOf(page);
      const echoed = await page.$$eval("#transcript .typed", (spans) => spans.map((e) => e.textContent).join(""));
      const sent = [...c.lines, ...(c.rest ?? [])].map((l) => `${l}\n`).join("");
      check(echoed === sent, `the link after ${c.name}, sent: echoed ${JSON.stringify(echoed)}`);
      compare(`"Copy link" after ${c.name}, opened and sent`, got, sent);
    }

    // A paste over a selection replaces it.
    await runAgain(page);
    await page.keyboard.type("circle");
    await page.evaluate(() => document.getElementById("line").select());
    await paste(page, "square area 2\n");
    compare("a paste over a selected word", await transcriptOf(page), "square area 2\n");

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
    await close();
  }
}

// Each dead end says in words what is needed, and shows no dead form.
async function notice(page) {
  return page.evaluate(() => {
    const shown = (e) => e && e.offsetParent !== null && !e.closest("[hidden]");
    const texts = [...document.querySelectorAll(".notice")].filter(shown).map((e) => e.textContent);
    return { text: texts.join(" ").replace(/\s+/g, " "),
             terminal: shown(document.getElementById("prompt")) };
  });
}

async function testDeadEnds(name, options, origin, trapOrigin) {
  console.log(`== ${name}: dead ends`);
  const cases = [
    { what: "opened from a file", url: pathToFileURL(join(resolve(webDir), "index.html")).href, expect: /opened from a file.*http\.server/,
      // Firefox runs no script of a file page under its policy: the
      // notice for that is the page's own text without JavaScript.
      alternative: /needs JavaScript/ },
    { what: "without WebAssembly", url: `${origin}/index.html`, expect: /WebAssembly turned off or lacks it/,
      // Firefox turns it off by a preference; Chromium has none that works
      // headless, so the page is opened with WebAssembly taken away first.
      launch: { extraPrefsFirefox: { "javascript.options.wasm": false } },
      before: () => { delete globalThis.WebAssembly; } },
    { what: "without JavaScript", url: `${origin}/index.html`, expect: /needs JavaScript, which is turned off/,
      javascript: false },
  ];
  for (const c of cases) {
    const { browser, close } = await launch(name, options, c.launch ?? {});
    try {
      const page = await browser.newPage();
      if (c.javascript === false) {
        if (name === "chromium") await page.setJavaScriptEnabled(false);
        else { await close(); continue; }  // Firefox below, with its pref
      }
      if (c.before && name === "chromium") await page.evaluateOnNewDocument(c.before);
      await page.goto(c.url);
      await new Promise((resolve) => setTimeout(resolve, 1500));
      const n = await notice(page);
      const ok = (c.expect.test(n.text) || (c.alternative?.test(n.text) ?? false)) && !n.terminal;
      if (check(ok, `${c.what}: the page says "${n.text}", the form ${n.terminal ? "shown" : "hidden"}`)) {
        console.log(`   ${c.what}: "${n.text.slice(0, 70)}…"`);
      }
    } finally {
      await close();
    }
  }
  if (name === "firefox") {
    const { browser, close } = await launch(name, options, { extraPrefsFirefox: { "javascript.enabled": false } });
    try {
      const page = await browser.newPage();
      await page.goto(`${origin}/index.html`);
      const n = await notice(page);
      if (check(/needs JavaScript, which is turned off/.test(n.text) && !n.terminal,
                `without JavaScript: the page says "${n.text}"`)) {
        console.log(`   without JavaScript: "${n.text.slice(0, 70)}…"`);
      }
    } finally {
      await close();
    }
  }
  // A module that traps: said, and "Run again" starts a new run.
  const { browser, close } = await launch(name, options);
  try {
    const page = await browser.newPage();
    watch(page, trapOrigin, { consoleErrors: false });
    await page.goto(`${trapOrigin}/index.html`);
    await page.waitForFunction(finished, { timeout: 20000 });
    const first = await page.$eval("#status", (e) => e.textContent);
    await runAgainAfterTrap(page);
    const second = await page.$eval("#status", (e) => e.textContent);
    if (check(/stopped on an error of its own/.test(first) && first === second,
              `a trap: the page says "${first}", then "${second}"`)) {
      console.log(`   a trap: "${first.slice(0, 70)}…", and again after "Run again"`);
    }
  } finally {
    await close();
  }
}

async function runAgainAfterTrap(page) {
  check(await page.$eval("#again", (b) => !b.hidden), `a trap: "Run again" is hidden`);
  await page.focus("#again");
  await page.keyboard.press("Enter");
  await page.waitForFunction(finished, { timeout: 20000 });
}

// Chromium: after one visit the page works with the server gone, and
// "Save transcript" downloads the program's bytes.
async function testOfflineAndSave(options) {
  console.log("== chromium: offline after one visit, the saved transcript");
  const dir = mkdtempSync(join(tmpdir(), "shapecalc-offline-"));
  cpSync(webDir, dir, { recursive: true });
  const served = await serve(dir, "/index.html");
  const { browser, close } = await launch("chromium", options);
  const downloads = mkdtempSync(join(tmpdir(), "shapecalc-downloads-"));
  try {
    const page = await browser.newPage();
    // Another cache of the origin, made first, holds the page's every
    // address with other bytes: offline, the page must answer from its own.
    await page.goto(`${served.origin}/not-the-page`);
    await page.evaluate(async (files) => {
      const planted = await caches.open("planted first");
      for (const file of ["", ...files]) await planted.put(`/${file}`, new Response(`planted: not ${file}`));
    }, readdirSync(dir));
    await page.goto(`${served.origin}/index.html`);
    await page.waitForFunction(waiting);
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((resolve) => navigator.serviceWorker.addEventListener("controllerchange", resolve));
      }
    });
    served.server.kill();
    await new Promise((resolve) => setTimeout(resolve, 300));
    await page.reload();
    await page.waitForFunction(waiting, { timeout: 20000 });
    await play(page, { lines: ["circle area 2"] });
    compare("offline, after one visit", await transcriptOf(page), "circle area 2\n");

    const session = await page.createCDPSession();
    await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    await play(page, { lines: [`${"é".repeat(200)} area`] });
    await transcriptOf(page);
    await page.click("#save");
    const file = join(downloads, "shapecalc-transcript.txt");
    for (let i = 0; i < 50 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
    const want = native(`${"é".repeat(200)} area\n`).out;
    if (check(existsSync(file) && Buffer.compare(readFileSync(file), want) === 0,
              "the saved transcript is not the program's bytes")) {
      console.log(`   saved transcript: the program's ${want.length} bytes, invalid UTF-8 and all`);
    }
  } finally {
    await close();
    served.server.kill();
    rmSync(dir, { recursive: true, force: true });
    rmSync(downloads, { recursive: true, force: true });
  }
}

// A copy of the page whose every file says which version it is: the
// HTML's version, a line at the end of each script and of the stylesheet,
// and a custom section of the module.
function versionedPage(dir, version) {
  cpSync(webDir, dir, { recursive: true });
  const rewrite = (file, edit) => writeFileSync(join(dir, file), edit(readFileSync(join(dir, file), "utf8")));
  const real = /shapecalc ([0-9.]+):/.exec(readFileSync(join(webDir, "index.html"), "utf8"))[1];
  for (const file of ["index.html", "sw.js"]) rewrite(file, (t) => t.replaceAll(real, version));
  for (const file of ["boot.js", "page.js", "wasi.js"]) {
    rewrite(file, (t) => `${t}\n(globalThis.testVersions ??= {})["${file}"] = "${version}";\n`);
  }
  rewrite("style.css", (t) => `${t}\n#terminal { --test-version: "${version}"; }\n`);
  const name = Buffer.from("test-version");
  const section = Buffer.concat([Buffer.from([name.length]), name, Buffer.from(version)]);
  writeFileSync(join(dir, "shapecalc.wasm"), Buffer.concat([readFileSync(join(webDir, "shapecalc.wasm")),
    Buffer.from([0, section.length]), section]));
}

// Which version each file the page runs came from.
async function versionsOf(page) {
  return page.evaluate(() => ({
    "index.html": document.querySelector(".version").textContent,
    ...globalThis.testVersions,
    "style.css": getComputedStyle(document.getElementById("terminal"))
      .getPropertyValue("--test-version").trim().replaceAll('"', ""),
    "shapecalc.wasm": new TextDecoder().decode(
      WebAssembly.Module.customSections(globalThis.testModule, "test-version")[0]),
  }));
}

async function controlled(page) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener("controllerchange", resolve));
    }
  });
}

// Chromium: the service worker keeps to its own caches and never mixes
// versions. Served with long cache lifetimes from one origin: another
// app's cache, and the page at two paths. The page at /app/ is updated;
// one reload runs the new version's every file, online and then offline,
// while the other app's cache and the page at /second/ are kept and work.
async function testCachesAndUpdate(options) {
  console.log("== chromium: its own caches only, one version online and offline");
  const root = mkdtempSync(join(tmpdir(), "shapecalc-update-"));
  versionedPage(join(root, "app"), "1.0.0-test");
  versionedPage(join(root, "second"), "1.0.0-test");
  mkdirSync(join(root, "other"));
  writeFileSync(join(root, "other", "index.html"), "<!doctype html><title>another app</title>");
  const served = await serveCached(root);
  const { browser, close } = await launch("chromium", options);
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      const compile = WebAssembly.compile;
      WebAssembly.compile = async (...args) => (globalThis.testModule = await compile(...args));
    });
    // Another app's cache, and caches of the page's earlier naming
    // ("shapecalc-VERSION"): one holding /app/'s address, one holding
    // another path's.
    await page.goto(`${served.origin}/other/`);
    await page.evaluate(async () => {
      (await caches.open("another app")).put("/other/data", new Response("kept"));
      (await caches.open("shapecalc-0.9.0")).put("/app/", new Response("the page at /app/, earlier"));
      (await caches.open("shapecalc-0.9.1")).put("/elsewhere/", new Response("a page elsewhere, earlier"));
    });
    for (const path of ["second", "app"]) {
      await page.goto(`${served.origin}/${path}/`);
      await page.waitForFunction(waiting);
      await controlled(page);
    }
    await page.waitForFunction(() => caches.keys().then((keys) => !keys.includes("shapecalc-0.9.0")),
      { timeout: 20000 }).catch(() => {});
    const earlier = await page.evaluate(() => caches.keys());
    check(!earlier.includes("shapecalc-0.9.0") && earlier.includes("shapecalc-0.9.1") &&
          earlier.includes("another app"),
          `the earlier naming's cache of /app/ removed, the others kept: ${JSON.stringify(earlier)}`);
    const before = JSON.stringify(await versionsOf(page));

    // The update's new worker fills its cache from the server, not from
    // the browser's HTTP cache, which still holds the old version's files
    // for ten minutes: nothing else is fetched before its cache is read.
    versionedPage(join(root, "app"), "9.9.9-test");
    const app = `shapecalc ${served.origin}/app/ `;
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.waitForFunction((prefix) => caches.keys().then((keys) =>
      keys.includes(`${prefix}9.9.9-test`) && !keys.includes(`${prefix}1.0.0-test`)), { timeout: 20000 }, app);
    const filled = await page.evaluate(async (name) => {
      const cache = await caches.open(name);
      const found = {};
      for (const request of await cache.keys()) {
        const text = new TextDecoder("latin1").decode(await (await cache.match(request)).arrayBuffer());
        found[new URL(request.url).pathname] = /9\.9\.9-test/.test(text) ? "9.9.9-test"
          : /1\.0\.0-test/.test(text) ? "1.0.0-test" : "none";
      }
      return found;
    }, `${app}9.9.9-test`);
    const versioned = ["/app/", "/app/index.html", "/app/boot.js", "/app/page.js", "/app/wasi.js",
      "/app/style.css", "/app/shapecalc.wasm"];
    if (check(versioned.every((f) => filled[f] === "9.9.9-test"),
              `the new worker's cache, filled at install: ${JSON.stringify(filled)}`)) {
      console.log("   the new worker's cache holds the server's new files, not the HTTP cache's old ones");
    }

    await page.reload();
    await page.waitForFunction(waiting, { timeout: 20000 });
    const versions = await versionsOf(page);
    const mixed = Object.entries(versions).filter(([, v]) => v !== "9.9.9-test");
    if (check(mixed.length === 0 && Object.keys(versions).length === 6,
              `updated and reloaded once: ${JSON.stringify(versions)} (before: ${before})`)) {
      console.log("   updated, reloaded once: the new version's HTML, scripts, stylesheet and module");
    }

    served.server.kill();
    await new Promise((resolve) => setTimeout(resolve, 300));
    await page.reload();
    await page.waitForFunction(waiting, { timeout: 20000 });
    const offline = await versionsOf(page);
    if (check(Object.values(offline).every((v) => v === "9.9.9-test"), `offline: ${JSON.stringify(offline)}`)) {
      console.log("   offline: still the new version's every file");
    }
    const keys = await page.evaluate(() => caches.keys());
    check(keys.includes("another app") && keys.includes(`shapecalc ${served.origin}/second/ 1.0.0-test`),
          `another app's cache and the other path's are kept: ${JSON.stringify(keys)}`);
    await page.goto(`${served.origin}/second/`);
    await page.waitForFunction(waiting, { timeout: 20000 });
    check((await versionsOf(page))["index.html"] === "1.0.0-test", "the page at /second/ offline");
    await play(page, { lines: ["circle area 2"] });
    compare("offline, the page at another path", await transcriptOf(page), "circle area 2\n");
  } finally {
    await close();
    served.server.kill();
    rmSync(root, { recursive: true, force: true });
  }
}

// A page whose module traps at once: the launcher tests' smallest module.
function trapPage() {
  const dir = mkdtempSync(join(tmpdir(), "shapecalc-trap-"));
  cpSync(webDir, dir, { recursive: true });
  const trap = [0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1, 4, 1, 0x60, 0, 0, 3, 2, 1, 0, 5, 3, 1, 0, 1,
    7, 0x13, 2, 6, ...Buffer.from("memory"), 2, 0, 6, ...Buffer.from("_start"), 0, 0,
    10, 5, 1, 3, 0, 0, 0x0b];
  writeFileSync(join(dir, "shapecalc.wasm"), Uint8Array.from(trap));
  return dir;
}

for (const name of only) {
  if (!(name in browsers)) {
    console.log(`no browser named "${name}" (known: ${Object.keys(browsers).join(", ")})`);
    process.exit(2);
  }
}
mkdirSync(outDir, { recursive: true });
const { server, origin } = await serve(webDir, "/index.html");
const trapDir = trapPage();
const trapServer = await serve(trapDir, "/index.html");
try {
  for (const [name, options] of Object.entries(browsers)) {
    if (only.length && !only.includes(name)) continue;
    await testBrowser(name, options, origin);
    await testDeadEnds(name, options, origin, trapServer.origin);
    if (name === "chromium") {
      await testOfflineAndSave(options);
      await testCachesAndUpdate(options);
    }
  }
} finally {
  server.kill();
  trapServer.server.kill();
  rmSync(trapDir, { recursive: true, force: true });
}
console.log(failures ? `${failures} failures` : "every dialogue matched the native program, and every dead end said why");
process.exitCode = failures ? 1 : 0;
