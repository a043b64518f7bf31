// Runs a WebAssembly (WASI) program under Node's node:wasi:
//   node launcher.mjs PROGRAM.wasm [ARGS...]
// with the standard streams as they are, and exits with the program's
// status. It prints nothing of its own: Node's warning that WASI is
// experimental is dropped before node:wasi is loaded.
//
// The program sees no files. SHAPECALC_WASI_DIRS, a colon-separated list of
// absolute folders, gives it those folders under the same names (the unit
// tests read their test vectors so).
import { realpathSync } from "node:fs";
import { readFile } from "node:fs/promises";
import process from "node:process";
import v8 from "node:v8";
import { pathToFileURL } from "node:url";

export async function run(modulePath, args) {
  process.removeAllListeners("warning");
  // Compiled whole before it runs, not function by function as each is
  // first called: a run of `circle area 2` then costs as much wall time as
  // an empty module's (median of 31 pairs: 0.99x, against 1.06x lazily).
  // The flag changes only how code is compiled, never what it does.
  v8.setFlagsFromString("--no-wasm-lazy-compilation");
  const { WASI } = await import("node:wasi");
  const preopens = {};
  for (const dir of (process.env.SHAPECALC_WASI_DIRS ?? "").split(":")) {
    if (dir) preopens[dir] = dir;
  }
  const wasi = new WASI({
    version: "preview1",
    args: [modulePath, ...args],
    env: {},
    preopens,
    returnOnExit: true,
  });
  const module = await WebAssembly.compile(await readFile(modulePath));
  const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
  return wasi.start(instance);
}

if (import.meta.url === pathToFileURL(realpathSync(process.argv[1])).href) {
  process.exitCode = await run(process.argv[2], process.argv.slice(3));
}
