#!/usr/bin/env node
// The shapecalc command of the npm package: the WebAssembly module beside
// this folder, run by the runtime's WASI with the standard streams as they
// are, exiting with its status (or the launcher's own, when it cannot run).
//
// The package's files are found from this file's real path: npm links the
// command into a bin folder, and Deno (or Node with
// --preserve-symlinks-main) runs it under the link's name. A launcher that
// cannot be loaded is said in one line, with the launcher's status.
import { realpathSync } from "node:fs";
import process from "node:process";
import { fileURLToPath, pathToFileURL } from "node:url";

const LAUNCHER_FAILED = 70;
const here = pathToFileURL(realpathSync(fileURLToPath(import.meta.url)));
let launcher;
try {
  launcher = await import(new URL("../lib/launcher.mjs", here).href);
} catch (error) {
  const text = String(error?.message ?? error).split("\n")[0];
  process.stderr.write(`shapecalc: cannot load its launcher: ${text}\n`);
  process.exit(LAUNCHER_FAILED);
}
await launcher.main(fileURLToPath(new URL("../shapecalc.wasm", here)), process.argv.slice(2));
