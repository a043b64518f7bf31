// The launcher's own endings, under the runtime given (node by default, or
// bun or deno through SHAPECALC_TEST_RUNTIME): a module that cannot be
// compiled or started, or that traps, gives one line "shapecalc: ..." and
// the launcher's status, 70, never a stack trace; folders for the program
// are separated as PATH is. It runs however it is reached (a symlink, the
// npm package's command through its bin link) and runs nothing when
// imported; the command says in one line when its launcher is missing.
//   node --test wasm/tests/launcher_test.mjs
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { basename, delimiter, join } from "node:path";
import { tmpdir } from "node:os";
import { test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";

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
// The documented status of a launcher that cannot run its program.
const LAUNCHER_FAILED = 70;
function spawn(args, env = {}) {
  const [command, ...options] = runtime;
  return spawnSync(command, [...options, ...args], {
    input: "", encoding: "utf8", env: { ...process.env, ...env },
  });
}
function launch(module, env = {}) {
  return spawn([launcher, module], env);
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

test("a symlink to the launcher runs the program", () => {
  const link = join(scratch, "launcher-link.mjs");
  symlinkSync(launcher, link);
  const r = spawn([link, write("trap-by-link.wasm", startModule([0x00]))]);
  assert.equal(r.status, LAUNCHER_FAILED, r.stderr);
  assert.match(r.stderr, /^shapecalc: the program stopped: .*\n$/i);
});

test("imported, the launcher runs nothing and throws nothing", () => {
  const importer = join(scratch, "importer.mjs");
  writeFileSync(importer, `import { main } from ${JSON.stringify(pathToFileURL(launcher).href)};
console.log(typeof main);\n`);
  const r = spawn([importer]);
  assert.equal(r.stderr, "");
  assert.equal(r.stdout, "function\n");
  assert.equal(r.status, 0);
  // And from code given on the command line, where there is no script.
  const evaluate = { node: ["--input-type=module", "-e"], bun: ["-e"], deno: ["eval"] };
  const [command] = runtime;
  const kind = Object.keys(evaluate).find((k) => basename(command).startsWith(k));
  const code = `await import(${JSON.stringify(pathToFileURL(launcher).href)}); console.log("imported");`;
  const e = spawnSync(command, [...evaluate[kind], code], { encoding: "utf8" });
  assert.equal(e.stderr, "");
  assert.equal(e.stdout, "imported\n");
  assert.equal(e.status, 0);
});

// The npm package's layout: the command in bin/, the launcher in lib/,
// the module beside them; npm links the command into PREFIX/bin.
test("the npm command through its bin link, and without its launcher", () => {
  const pkg = join(scratch, "prefix/lib/node_modules/shapecalc");
  mkdirSync(join(pkg, "bin"), { recursive: true });
  mkdirSync(join(pkg, "lib"));
  mkdirSync(join(scratch, "prefix/bin"));
  copyFileSync(fileURLToPath(new URL("../npm/shapecalc.mjs", import.meta.url)), join(pkg, "bin/shapecalc.mjs"));
  copyFileSync(launcher, join(pkg, "lib/launcher.mjs"));
  writeFileSync(join(pkg, "shapecalc.wasm"), startModule([0x00]));
  const command = join(scratch, "prefix/bin/shapecalc");
  symlinkSync("../lib/node_modules/shapecalc/bin/shapecalc.mjs", command);
  const linked = spawn([command]);
  assert.equal(linked.status, LAUNCHER_FAILED, linked.stderr);
  assert.match(linked.stderr, /^shapecalc: the program stopped: .*\n$/i);
  if (basename(runtime[0]).startsWith("node")) {
    const preserved = spawnSync(runtime[0], ["--preserve-symlinks-main", command], { input: "", encoding: "utf8" });
    assert.equal(preserved.status, LAUNCHER_FAILED, preserved.stderr);
    assert.match(preserved.stderr, /^shapecalc: the program stopped: .*\n$/i);
  }
  rmSync(join(pkg, "lib/launcher.mjs"));
  const broken = spawn([command]);
  assert.equal(broken.status, LAUNCHER_FAILED, broken.stderr);
  assert.match(broken.stderr, /^shapecalc: cannot load its launcher: [^\n]+\n$/);
  assert.equal(broken.stdout, "");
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
