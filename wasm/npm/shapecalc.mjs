#!/usr/bin/env node
// The shapecalc command of the npm package: the WebAssembly module beside
// this folder, run by the runtime's WASI with the standard streams as they
// are, exiting with its status (or the launcher's own, when it cannot run).
import process from "node:process";
import { fileURLToPath } from "node:url";
import { main } from "../lib/launcher.mjs";

await main(fileURLToPath(new URL("../shapecalc.wasm", import.meta.url)), process.argv.slice(2));
