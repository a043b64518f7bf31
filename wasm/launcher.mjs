// Runs a WebAssembly (WASI) program under a JavaScript runtime's WASI,
// node:wasi as Node 20 or later, Bun and Deno all provide it:
//   node launcher.mjs PROGRAM.wasm [ARGS...]
// with the standard streams as they are, and exits with the program's
// status. It prints nothing of its own but when the program cannot run:
// then one line "shapecalc: ..." on standard error and the status
// LAUNCHER_FAILED, which the program itself never gives (it exits with 0,
// 1 or 2). Only the WASI calls all three runtimes share are used: the
// WASI constructor, wasiImport and start().
//
// The program sees no files. SHAPECALC_WASI_DIRS, a list of absolute
// folders separated as PATH is (":" or, on Windows, ";"), gives it those
// folders under the same names (the unit tests read their test vectors so).
import { fstatSync, readSync, realpathSync, writeSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { delimiter } from "node:path";
import process from "node:process";
import { fileURLToPath } from "node:url";

export const LAUNCHER_FAILED = 70;

// Which runtime this is, for its one difference that matters here.
const deno = typeof globalThis.Deno !== "undefined";
const bun = typeof process.versions.bun === "string";

class LauncherError extends Error {}

function nodeTooOld() {
  if (deno || bun) return null;
  const major = Number(process.versions.node.split(".")[0]);
  return major < 20 ? `needs Node.js 20 or later; this is ${process.versions.node}` : null;
}

// WASI's errnos (wasi-libc's wasi/api.h): a read or write that failed, a
// folder where a file was wanted, a pipe with no reader; and the others a
// write to a standard stream may meet, by the runtime's error code, so
// that the program names them as the native program does.
const ERRNO_IO = 29;
const ERRNO_ISDIR = 31;
const ERRNO_PIPE = 64;
const WRITE_ERRNOS = {
  EACCES: 2, EBADF: 8, ECONNRESET: 15, EDQUOT: 19, EFBIG: 22, EINVAL: 28, EIO: ERRNO_IO,
  EISDIR: ERRNO_ISDIR, ENOSPC: 51, ENXIO: 60, EPERM: 63, EPIPE: ERRNO_PIPE, EROFS: 69,
};
function writeErrno(error) {
  if (error.name === "BrokenPipe") return ERRNO_PIPE;
  return WRITE_ERRNOS[error.code] ?? ERRNO_IO;
}

// A short sleep, for a non-blocking pipe that has no data or no room yet.
const nap = new Int32Array(new SharedArrayBuffer(4));
const sleep = () => Atomics.wait(nap, 0, 0, 5);

// The buffers of a WASI iovec list in the module's memory, as bytes.
function* buffers(memory, iovs, count) {
  const view = new DataView(memory.buffer);
  for (let i = 0; i < count; i++) {
    yield new Uint8Array(memory.buffer, view.getUint32(iovs + 8 * i, true),
                         view.getUint32(iovs + 8 * i + 4, true));
  }
}

// Deno's and Bun's node:wasi report a write to a pipe whose reader has gone
// as written, so output would be lost with status 0, and any other failed
// write as EIO. There the standard streams are written here instead, where
// the failure can be seen, and the program hears the error as it does
// under Node (EPIPE, ENOSPC, ...).
function mendWrites(imports, memory) {
  const original = imports.fd_write;
  imports.fd_write = (fd, iovs, iovsLength, written) => {
    if (fd !== 1 && fd !== 2) return original(fd, iovs, iovsLength, written);
    let total = 0;
    for (const bytes of buffers(memory(), iovs, iovsLength)) {
      let done = 0;
      while (done < bytes.length) {
        try {
          done += writeSync(fd, bytes, done, bytes.length - done);
        } catch (error) {
          if (error.code === "EAGAIN") {  // a full non-blocking pipe: wait for room
            sleep();
            continue;
          }
          if (total + done > 0) break;
          return writeErrno(error);
        }
      }
      total += done;
      if (done < bytes.length) break;
    }
    new DataView(memory().buffer).setUint32(written, total, true);
    return 0;
  };
}

// A folder as standard input reads as empty under Bun and as "Bad file
// descriptor" under Node; every runtime here reports it as the native
// program does, "Is a directory".
function mendFolderInput(imports) {
  let folder = false;
  try {
    folder = fstatSync(0).isDirectory();
  } catch {
    // No standard input at all: the runtime's own answer stands.
  }
  if (!folder) return;
  const original = imports.fd_read;
  imports.fd_read = (fd, ...rest) => (fd === 0 ? ERRNO_ISDIR : original(fd, ...rest));
}

// Bun's and Deno's node:wasi end the program at a non-blocking standard
// input that has no data yet, before its answers come; Node waits for
// them. There standard input is read here instead: a read that would block
// is tried again after a short sleep. (A folder never gets here: see
// mendFolderInput.)
function mendNonBlockingInput(imports, memory) {
  const original = imports.fd_read;
  imports.fd_read = (fd, iovs, iovsLength, read) => {
    if (fd !== 0) return original(fd, iovs, iovsLength, read);
    let taken = 0;
    for (const bytes of buffers(memory(), iovs, iovsLength)) {
      if (bytes.length === 0) continue;
      for (;;) {
        try {
          taken = readSync(0, bytes);
          break;
        } catch (error) {
          if (error.code !== "EAGAIN") return ERRNO_IO;
          sleep();
        }
      }
      break;  // one read a call, as a short read is allowed
    }
    new DataView(memory().buffer).setUint32(read, taken, true);
    return 0;
  };
}

// `options.wrapImports(imports, memory)`, for tests only, may replace any
// WASI call after the launcher's own mends (wasm/tests/wasi_faults.mjs
// fails them in turn).
export async function run(modulePath, args, options = {}) {
  const old = nodeTooOld();
  if (old) throw new LauncherError(old);
  process.removeAllListeners("warning");
  const { WASI } = await import("node:wasi");
  const preopens = {};
  for (const dir of (process.env.SHAPECALC_WASI_DIRS ?? "").split(delimiter)) {
    if (dir) preopens[dir] = dir;
  }
  let wasi;
  try {
    wasi = new WASI({
      version: "preview1",
      args: [modulePath, ...args],
      env: {},
      preopens,
      returnOnExit: true,
    });
  } catch (error) {
    const dirs = Object.keys(preopens).join(delimiter);
    throw new LauncherError(`cannot give the program ${dirs || "its files"}: ${error.message}`);
  }
  let module, instance;
  try {
    module = await WebAssembly.compile(await readFile(modulePath));
  } catch (error) {
    throw new LauncherError(`cannot load ${modulePath}: ${error.message}`);
  }
  const imports = { ...wasi.wasiImport };
  if (deno || bun) mendWrites(imports, () => instance.exports.memory);
  if (deno || bun) mendNonBlockingInput(imports, () => instance.exports.memory);
  mendFolderInput(imports);
  options.wrapImports?.(imports, () => instance.exports.memory);
  try {
    instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: imports });
  } catch (error) {
    throw new LauncherError(`cannot start ${modulePath}: ${error.message}`);
  }
  try {
    return wasi.start(instance);
  } catch (error) {
    if (error instanceof WebAssembly.RuntimeError) {
      throw new LauncherError(`the program stopped: ${error.message}`);
    }
    throw new LauncherError(`the program failed: ${error?.message ?? error}`);
  }
}

// One line and LAUNCHER_FAILED for whatever kept the program from running
// or ending normally; never a stack trace.
export async function main(modulePath, args) {
  try {
    process.exitCode = await run(modulePath, args);
  } catch (error) {
    const text = error instanceof LauncherError ? error.message : String(error?.message ?? error);
    process.stderr.write(`shapecalc: ${text.split("\n")[0]}\n`);
    process.exitCode = LAUNCHER_FAILED;
  }
}

// Run as a program, however it was reached (a symlink, npm's bin link,
// Node's --preserve-symlinks-main), but not when imported: Bun and Deno
// say so themselves; Node 20 does not, so the real paths of this file and
// of the script it was asked to run are compared (there is none under
// `node -e`).
function isMain() {
  if (typeof import.meta.main === "boolean") return import.meta.main;
  const script = process.argv[1];
  if (!script) return false;
  try {
    return realpathSync(fileURLToPath(import.meta.url)) === realpathSync(script);
  } catch {
    return false;
  }
}

if (isMain()) {
  await main(process.argv[2], process.argv.slice(3));
}
