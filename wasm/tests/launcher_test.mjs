// The launcher's own endings, under the runtime given (node by default, or
// bun or deno through SHAPECALC_TEST_RUNTIME): a module that cannot be
// compiled or started, or that traps, gives one line "shapecalc: ..." and
// the launcher's status, never a stack trace; folders for the program are
// separated as PATH is.
//   node --test wasm/tests/launcher_test.mjs
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { delimiter, join } from "node:path";
import { tmpdir } from "node:os";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { LAUNCHER_FAILED } from "../launcher.mjs";

const launcher = fileURLToPath(new URL("../launcher.mjs", import.meta.url));
const runtime = (process.env.SHAPECALC_TEST_RUNTIME ?? process.execPath).split(" ");
const scratch = mkdtempSync(join(tmpdir(), "shapecalc-launcher-"));

// WebAssembly modules written out byte by byte: a header, then sections.
const header = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];
const section = (id, bytes) => [id, bytes.length, ...bytes];
const name = (text) => [text.length, ...Buffer.from(text)];
// () -> () functions exporting memory and _start, whose body is CODE.
function startModule(code, imports = []) {
  const body = [0x00, ...code, 0x0b];
  return Uint8Array.from([
    ...header,
    ...section(1, [1, 0x60, 0, 0]),                      // type 0: () -> ()
    ...(imports.length ? section(2, [imports.length, ...imports.flat()]) : []),
    ...section(3, [1, 0]),                                // one function
    ...section(5, [1, 0, 1]),                             // memory, 1 page
    ...section(7, [2, ...name("memory"), 2, 0, ...name("_start"), 0, imports.length]),
    ...section(10, [1, body.length, ...body]),
  ]);
}
function write(file, bytes) {
  const path = join(scratch, file);
  writeFileSync(path, bytes);
  return path;
}
function launch(module, env = {}) {
  const [command, ...args] = runtime;
  return spawnSync(command, [...args, launcher, module], {
    input: "", encoding: "utf8", env: { ...process.env, ...env },
  });
}

const endings = [
  ["a module whose _start traps", write("trap.wasm", startModule([0x00])),
    /^shapecalc: the program stopped: .*unreachable.*\n$/i],
  ["a file that is not WebAssembly", write("text.wasm", Buffer.from("circle area 2\n")),
    /^shapecalc: cannot load .*text\.wasm: .+\n$/],
  ["a module that wants an import nobody gives",
    write("import.wasm", startModule([], [[...name("env"), ...name("missing"), 0, 0]])),
    /^shapecalc: cannot start .*import\.wasm: .+\n$/],
  ["no module at all", join(scratch, "absent.wasm"), /^shapecalc: cannot load .*absent\.wasm: .+\n$/],
];
for (const [what, module, message] of endings) {
  test(what, () => {
    const r = launch(module);
    assert.equal(r.status, LAUNCHER_FAILED, r.stderr);
    assert.match(r.stderr, message);
    assert.equal(r.stdout, "");
  });
}

test("the launcher's status is none of the program's", () => {
  assert.ok(![0, 1, 2].includes(LAUNCHER_FAILED) && LAUNCHER_FAILED < 128);
});

test("a module that returns runs with status 0 and no words", () => {
  const r = launch(write("empty.wasm", startModule([])));
  assert.equal(r.stderr, "");
  assert.equal(r.status, 0);
});

test("SHAPECALC_WASI_DIRS is a list separated as PATH is", () => {
  const module = write("dirs.wasm", startModule([]));
  const folders = (...names) => ({ SHAPECALC_WASI_DIRS: names.join(delimiter) });
  const two = launch(module, folders(scratch, tmpdir()));
  assert.equal(two.stderr, "");
  assert.equal(two.status, 0);
  const missing = launch(module, folders(scratch, join(scratch, "missing")));
  assert.equal(missing.status, LAUNCHER_FAILED);
  assert.match(missing.stderr, /^shapecalc: cannot give the program .*missing: .+\n$/);
});
