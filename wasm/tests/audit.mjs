// The page judged by tools nobody here wrote, in Debian's Chromium:
//   - Lighthouse, mobile and desktop presets: accessibility, best
//     practices and SEO must each score 100. Performance is timed, so it
//     is a figure here, with the metrics that cost points, never a
//     failure: on a busy 2-core machine the same page scored 99 (a 1.9 s
//     largest contentful paint) and, minutes later, 100. The benchmark
//     keeps its goal of 100;
//   - axe-core, in the light and the dark colour scheme, in each state of a
//     run (waiting for the first answer, mid-dialogue, finished): no
//     violation.
// The page is served by the same plain static server as the browser test.
//   node audit.mjs WEB_DIR
import { readFileSync } from "node:fs";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import process from "node:process";
import lighthouse from "lighthouse";
import desktopConfig from "lighthouse/core/config/desktop-config.js";
import puppeteer from "puppeteer-core";
import { chromiumArgs } from "./browsers.mjs";
import { serve } from "./static_server.mjs";

const [webDir] = process.argv.slice(2);
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const categories = ["performance", "accessibility", "best-practices", "seo"];
// The categories scored from timings: reported, never a failure.
const timed = ["performance"];
let failures = 0;

const { server, origin } = await serve(webDir, "/index.html");
const profile = mkdtempSync(join(tmpdir(), "shapecalc-audit-"));
const browser = await puppeteer.launch({
  headless: true, executablePath: "/usr/bin/chromium", userDataDir: profile,
  args: [...chromiumArgs, "--remote-debugging-port=0"],
});
try {
  const port = Number(new URL(browser.wsEndpoint()).port);
  for (const [preset, config] of [["mobile", undefined], ["desktop", desktopConfig]]) {
    const result = await lighthouse(`${origin}/index.html`,
      { port, output: "json", logLevel: "error", onlyCategories: categories }, config);
    const scores = categories.map((c) => [c, Math.round(result.lhr.categories[c].score * 100)]);
    console.log(`lighthouse ${result.lhr.lighthouseVersion}, ${preset}: ` +
      scores.map(([c, s]) => `${c} ${s}`).join(", "));
    for (const [c, s] of scores) {
      if (s === 100) continue;
      const audits = Object.values(result.lhr.audits)
        .filter((a) => a.score !== null && a.score < 1 &&
          result.lhr.categories[c].auditRefs.some((r) => r.id === a.id && r.weight > 0));
      const lost = audits.map((a) => `${a.id} (${a.displayValue ?? a.score})`).join(", ");
      if (timed.includes(c)) {
        console.log(`   ${c} ${s}, below its goal of 100 (a timing, reported only): ${lost}`);
        continue;
      }
      failures++;
      console.log(`   FAILED: ${c} ${s}: ${lost}`);
    }
  }

  const page = await browser.newPage();
  const states = [
    ["waiting for the first answer", []],
    ["mid-dialogue", ["circle"]],
    ["finished", ["area", "2"]],
  ];
  for (const scheme of ["light", "dark"]) {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => document.getElementById("prompt").dataset.waiting === "yes");
    for (const [state, lines] of states) {
      for (const line of lines) {
        await page.type("#line", line);
        await page.keyboard.press("Enter");
        await page.waitForFunction(() => document.getElementById("prompt").dataset.waiting === "yes" ||
          document.body.dataset.ending !== undefined);
      }
      await page.evaluate(axeSource);
      const { violations } = await page.evaluate(() => window.axe.run(document));
      console.log(`axe, ${scheme} scheme, ${state}: ${violations.length} violations`);
      for (const v of violations) {
        failures++;
        console.log(`   FAILED: ${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`);
      }
    }
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
  server.kill();
}
console.log(failures ? `${failures} failures`
  : "Lighthouse 100 in accessibility, best practices and SEO, no axe violation");
process.exitCode = failures ? 1 : 0;
