// The module's linear memory stays at its initial size whatever the input:
// 200 MiB of white space, and a 50 MiB number, each before a dialogue.
//   node wasi_memory.mjs SHAPECALC.wasm
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import process from "node:process";

process.removeAllListeners("warning");
const { WASI } = await import("node:wasi");
const module = await WebAssembly.compile(readFileSync(process.argv[2]));
const dir = mkdtempSync(join(tmpdir(), "shapecalc-"));
const MiB = 1 << 20;

function fileOf(path, head, fill, count, tail) {
  const fd = openSync(path, "w");
  writeSync(fd, head);
  const chunk = Buffer.alloc(MiB, fill);
  for (let left = count; left > 0; left -= MiB) {
    writeSync(fd, chunk, 0, Math.min(left, MiB));
  }
  writeSync(fd, tail);
  closeSync(fd);
}

const cases = [
  { name: "200 MiB of white space", head: "", fill: " ", count: 200 * MiB,
    tail: "circle area 2\n", last: "12.566371\n" },
  { name: "a 50 MiB number", head: "square area 0.", fill: "0", count: 50 * MiB,
    tail: "1\n", last: "0.000000\n" },
];
let failed = false;
for (const c of cases) {
  const input = join(dir, "in"), output = join(dir, "out");
  fileOf(input, c.head, c.fill, c.count, c.tail);
  const stdin = openSync(input, "r"), stdout = openSync(output, "w");
  const wasi = new WASI({ version: "preview1", args: ["shapecalc"], env: {},
                          stdin, stdout, returnOnExit: true });
  const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
  const before = instance.exports.memory.buffer.byteLength;
  const status = wasi.start(instance);
  const after = instance.exports.memory.buffer.byteLength;
  closeSync(stdin);
  closeSync(stdout);
  const out = readFileSync(output, "latin1");
  const ok = status === 0 && out.endsWith(c.last) && after === before;
  console.log(`${c.name}: status ${status}, memory ${before} bytes before, ` +
              `${after} after${ok ? "" : " -- FAILED"}`);
  failed ||= !ok;
}
rmSync(dir, { recursive: true });
process.exitCode = failed ? 1 : 0;
