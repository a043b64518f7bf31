// The WebAssembly build's figures, each against a baseline measured in the
// same run:
//   - the module's size (budget 40 KiB) and the page's bytes in all, its
//     manual, manifest, service worker and icon included (budget 150 KiB):
//     these two fail the run when over;
//   - one run of `circle area 2` under Node, against an empty WASI module
//     under the same launcher, in alternating pairs (budget 1.05x), and the
//     same under Bun and Deno (reported);
//   - 200 MiB of white space before a dialogue, SIMD128 scans against the
//     portable ones (budget: at least 2x faster);
//   - in Chromium, the time from navigation to the first prompt, against
//     the same page running an empty module, in alternating pairs (budget
//     1.10x).
// Timings are reported against their budgets and never fail the run.
import { spawnSync } from "node:child_process";
import { closeSync, copyFileSync, cpSync, mkdtempSync, openSync, readdirSync,
         rmSync, statSync, writeSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import process from "node:process";
import { fileURLToPath, pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

const { values: a } = parseArgs({ options: {
  launcher: { type: "string" }, module: { type: "string" },
  empty: { type: "string" }, portable: { type: "string" },
  web: { type: "string" }, "empty-web-module": { type: "string" },
} });
const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const scratch = mkdtempSync(join(tmpdir(), "shapecalc-bench-"));
const KiB = 1024, MiB = 1 << 20;
const rows = [];
let sizeOver = false;

function row(what, value, verdict) {
  rows.push([what, value, verdict]);
  console.log(`${what.padEnd(58)} ${String(value).padStart(14)}  ${verdict}`);
}
const median = (xs) => [...xs].sort((x, y) => x - y)[xs.length >> 1];

// Sizes.
const moduleBytes = statSync(a.module).size;
row("module for Node, bytes", moduleBytes,
    moduleBytes <= 40 * KiB ? "within 40 KiB" : "OVER 40 KiB");
sizeOver ||= moduleBytes > 40 * KiB;
const pageBytes = readdirSync(a.web).reduce((n, f) => n + statSync(join(a.web, f)).size, 0);
row("page in all (HTML, CSS, JavaScript, module, manual, icon), bytes", pageBytes,
    pageBytes <= 150 * KiB ? "within 150 KiB" : "OVER 150 KiB");
sizeOver ||= pageBytes > 150 * KiB;

// One run under Node, in pairs with the empty module.
const dialogue = join(scratch, "dialogue");
{
  const fd = openSync(dialogue, "w");
  writeSync(fd, "circle area 2\n");
  closeSync(fd);
}
function wall(module, input, runtime = [process.execPath]) {
  const fd = openSync(input, "r");
  const start = process.hrtime.bigint();
  const r = spawnSync(runtime[0], [...runtime.slice(1), a.launcher, module],
                      { stdio: [fd, "ignore", "inherit"] });
  const ns = Number(process.hrtime.bigint() - start);
  closeSync(fd);
  if (r.status !== 0 && module === a.module) throw new Error(`${module} exited ${r.status}`);
  return ns / 1e6;
}
const pairs = 21;
const ratios = [], runs = [], empties = [];
for (let i = 0; i < pairs; i++) {
  const e = wall(a.empty, dialogue), s = wall(a.module, dialogue);
  empties.push(e); runs.push(s); ratios.push(s / e);
}
row("one run under Node, ms (median of 21)", median(runs).toFixed(1), "");
row("empty WASI module under the same launcher, ms", median(empties).toFixed(1), "");
const ratio = median(ratios);
row("  ratio, median of the pairs", ratio.toFixed(3),
    ratio <= 1.05 ? "within 1.05x" : "over 1.05x");

// The same under Bun and Deno, from wasm/tests's pinned packages.
const { runtimes } = await import(pathToFileURL(join(root, "wasm/tests/runtimes.mjs")).href);
for (const [name, runtime] of Object.entries(runtimes)) {
  try {
    const r = [], e = [], q = [];
    for (let i = 0; i < 11; i++) {
      const empty = wall(a.empty, dialogue, runtime), run = wall(a.module, dialogue, runtime);
      e.push(empty); r.push(run); q.push(run / empty);
    }
    row(`one run under ${name}, ms (median of 11), against the empty module`,
        `${median(r).toFixed(1)} / ${median(e).toFixed(1)}`, `${median(q).toFixed(3)}x, reported`);
  } catch (error) {
    row(`one run under ${name}`, "not measured", error.message);
  }
}

// 200 MiB of white space: SIMD128 against the portable scans.
const blanks = join(scratch, "blanks");
{
  const fd = openSync(blanks, "w");
  const chunk = Buffer.alloc(MiB, " ");
  for (let i = 0; i < 200; i++) writeSync(fd, chunk);
  writeSync(fd, "circle area 2\n");
  closeSync(fd);
}
const simd = [], portable = [];
for (let i = 0; i < 3; i++) {
  portable.push(wall(a.portable, blanks));
  simd.push(wall(a.module, blanks));
}
const s = median(simd), p = median(portable);
row("200 MiB of white space, SIMD128 scans, ms", s.toFixed(0), "");
row("200 MiB of white space, portable scans, ms", p.toFixed(0), "");
row("  portable / SIMD128", (p / s).toFixed(2), p / s >= 2 ? "at least 2x" : "under 2x");

// Chromium: navigation to the first prompt, the page against itself with
// an empty module, alternating in one browser.
async function firstOutputs(dir) {
  const require = createRequire(join(root, "wasm/tests/package.json"));
  const puppeteer = (await import(pathToFileURL(require.resolve("puppeteer-core")).href)).default;
  const { serve } = await import(pathToFileURL(join(root, "wasm/tests/static_server.mjs")).href);
  const { chromiumArgs } = await import(pathToFileURL(join(root, "wasm/tests/browsers.mjs")).href);
  const { server, origin } = await serve(dir, "/page/index.html");
  const browser = await puppeteer.launch({
    headless: true, executablePath: "/usr/bin/chromium",
    args: chromiumArgs });
  const times = { page: [], empty: [], ratio: [] };
  try {
    const tab = await browser.newPage();
    for (let i = 0; i < 12; i++) {
      for (const which of ["page", "empty"]) {
        await tab.goto(`${origin}/${which}/index.html`);
        await tab.waitForFunction(() =>
          performance.getEntriesByName("shapecalc-first-output").length > 0);
        const t = await tab.evaluate(() =>
          performance.getEntriesByName("shapecalc-first-output")[0].startTime);
        if (i > 0) times[which].push(t);  // the first pair warms the caches
      }
      if (i > 0) times.ratio.push(times.page.at(-1) / times.empty.at(-1));
    }
  } finally {
    await browser.close();
    server.kill();
  }
  return { page: median(times.page), empty: median(times.empty), ratio: median(times.ratio) };
}
try {
  const pages = join(scratch, "pages");
  cpSync(a.web, join(pages, "page"), { recursive: true });
  cpSync(a.web, join(pages, "empty"), { recursive: true });
  copyFileSync(a["empty-web-module"], join(pages, "empty", "shapecalc.wasm"));
  const t = await firstOutputs(pages);
  row("Chromium, navigation to the first prompt, ms (median of 11)", t.page.toFixed(1), "");
  row("Chromium, the same page with an empty module, ms", t.empty.toFixed(1), "");
  row("  ratio, median of the pairs", t.ratio.toFixed(3), t.ratio <= 1.10 ? "within 1.10x" : "over 1.10x");
} catch (error) {
  row("Chromium, navigation to the first prompt", "not measured", error.message);
}

rmSync(scratch, { recursive: true, force: true });
process.exitCode = sizeOver ? 1 : 0;
