#!/usr/bin/env node
// The shapecalc command of the npm package: the WebAssembly module beside
// this folder, run by Node's node:wasi with the standard streams as they
// are, exiting with its status.
import process from "node:process";
import { fileURLToPath } from "node:url";
import { run } from "../lib/launcher.mjs";

const module = fileURLToPath(new URL("../shapecalc.wasm", import.meta.url));
process.exitCode = await run(module, process.argv.slice(2));
