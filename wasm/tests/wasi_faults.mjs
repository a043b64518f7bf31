// Every WASI call the module makes on its standard streams failed in turn,
// under Node, Bun and Deno: what tests/syscall_faults.py does to the
// native program with strace, done here in the launcher's imports.
//
// For a few runs (a result, a refusal, the end of input inside a number,
// a number long enough to take several reads), the calls of fd_read and
// fd_write on descriptors 0, 1 and 2 are counted; then each run is
// repeated once per call and per error:
//   - EINTR and EAGAIN must change nothing: the same bytes and status;
//   - EIO, ENOSPC, EPIPE and EBADF, once or from that call on, and a write
//     that takes nothing, must end the run with status 2 and the message
//     with wasi-libc's text (none when standard error fails too), and
//     nothing written to standard output after the failure.
// The module makes no other call on the streams: it waits for a
// descriptor by sleeping, not with poll_oneoff.
//
//   node wasi_faults.mjs MODULE [RUNTIME...]
// where each RUNTIME is a command line that runs a script (default: this
// Node), for example "bun" or "deno run --allow-all".
import { spawnSync } from "node:child_process";
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import process from "node:process";
import { fileURLToPath } from "node:url";

const launcher = fileURLToPath(new URL("../launcher.mjs", import.meta.url));
const self = fileURLToPath(import.meta.url);

// WASI's error numbers (wasi-libc's wasi/api.h) and wasi-libc's texts.
const ERRNO = { EAGAIN: 6, EBADF: 8, EINTR: 27, EIO: 29, ENOSPC: 51, EPIPE: 64 };
const TEXT = { EBADF: "Bad file descriptor", EIO: "I/O error", ENOSPC: "No space left on device",
  EPIPE: "Broken pipe" };
const TRANSIENT = ["EINTR", "EAGAIN"];
const FAILING = ["EIO", "ENOSPC", "EPIPE", "EBADF"];
const CALLS = { fd_read: "read", fd_write: "write" };

const RUNS = [
  { name: "a result", input: "circle area 2\n" },
  { name: "a refusal", input: "cube volume\n" },
  { name: "the end of input inside a number", input: "cuboid volume 2 3 4e" },
  { name: "a number taking several reads", input: `square area 0.${"0".repeat(300000)}25\n` },
];

// In the child: run the module with the calls counted, or one failing.
async function child(module, planText, countsFile) {
  const plan = JSON.parse(planText);
  const counts = { fd_read: 0, fd_write: 0 };
  const { run } = await import(launcher);
  const wrapImports = (imports, memory) => {
    for (const name of Object.keys(CALLS)) {
      const original = imports[name];
      imports[name] = (fd, iovs, iovsLength, done) => {
        if (fd > 2) return original(fd, iovs, iovsLength, done);
        const n = ++counts[name];
        // Kept as it goes: Bun ends the process at a non-zero exit.
        writeFileSync(countsFile, JSON.stringify(counts));
        if (plan && plan.call === name && (n === plan.index || (plan.persistent && n > plan.index))) {
          if (plan.zero) {
            new DataView(memory().buffer).setUint32(done, 0, true);
            return 0;
          }
          return ERRNO[plan.error];
        }
        return original(fd, iovs, iovsLength, done);
      };
    }
  };
  process.exitCode = await run(module, [], { wrapImports });
  writeFileSync(countsFile, JSON.stringify(counts));
}

// Input from a file, so that the reads are the same in every run.
function execute(runtime, module, run, plan, countsFile) {
  const [command, ...words] = runtime;
  const input = openSync(run.file, "r");
  const r = spawnSync(command, [...words, self, "--child", module, JSON.stringify(plan), countsFile],
    { stdio: [input, "pipe", "pipe"], timeout: 30000, maxBuffer: 1 << 20 });
  closeSync(input);
  let counts = null;  // none when the child itself failed
  try {
    counts = JSON.parse(readFileSync(countsFile, "utf8"));
    rmSync(countsFile);
  } catch {
    counts = null;
  }
  return { out: r.stdout, err: r.stderr.toString(), status: r.status, signal: r.signal, counts };
}

function judge(plan, ref, got) {
  if (got.signal) return `ended by ${got.signal}`;
  if (!got.counts) return `the launcher failed: status ${got.status}, ${JSON.stringify(got.err)}`;
  if (got.counts[plan.call] < plan.index) return "the call never came";
  if (!plan.error || TRANSIENT.includes(plan.error)) {
    const same = got.status === ref.status && got.err === ref.err && Buffer.compare(got.out, ref.out) === 0;
    return same ? null : `status ${got.status}, ${got.out.length} bytes, error ${JSON.stringify(got.err)}; ` +
      `without it ${ref.status}, ${ref.out.length} bytes`;
  }
  const problems = [];
  if (got.status !== 2) problems.push(`status ${got.status}`);
  if (Buffer.compare(got.out, ref.out.subarray(0, got.out.length)) !== 0) {
    problems.push("output that the run without the failure does not begin with");
  }
  const expected = plan.call === "fd_write" && plan.persistent ? ""
    : `shapecalc: ${CALLS[plan.call]} error: ${TEXT[plan.zero ? "EIO" : plan.error]}\n`;
  if (got.err !== expected) problems.push(`standard error ${JSON.stringify(got.err)}`);
  return problems.length ? problems.join(", ") : null;
}

async function main(module, runtimes) {
  const scratch = mkdtempSync(join(tmpdir(), "shapecalc-wasi-faults-"));
  let problems = 0;
  let tried = 0;
  try {
    for (const runtime of runtimes) {
      console.log(`== ${runtime.join(" ")}`);
      for (const run of RUNS) {
        const countsFile = join(scratch, "counts.json");
        run.file = join(scratch, "input");
        writeFileSync(run.file, run.input);
        const ref = execute(runtime, module, run, null, countsFile);
        const { counts } = ref;
        if (!counts) {
          problems++;
          console.log(`   FAILED: ${run.name}: the launcher failed: status ${ref.status}, ${ref.err}`);
          continue;
        }
        console.log(`  ${run.name}: fd_read ${counts.fd_read} calls, fd_write ${counts.fd_write}, ` +
          `status ${ref.status}`);
        if (ref.status !== 0 && ref.status !== 1) {
          problems++;
          console.log(`   FAILED: ${run.name}: status ${ref.status} ${ref.err}`);
          continue;
        }
        for (const call of Object.keys(CALLS)) {
          for (let index = 1; index <= counts[call]; index++) {
            const plans = [...TRANSIENT, ...FAILING].map((error) => ({ call, index, error }));
            plans.push(...FAILING.map((error) => ({ call, index, error, persistent: true })));
            if (call === "fd_write") plans.push({ call, index, error: "a count of 0", zero: true });
            for (const plan of plans) {
              tried++;
              const problem = judge(plan, ref, execute(runtime, module, run, plan, countsFile));
              if (problem) {
                problems++;
                console.log(`   FAILED: ${run.name}: ${call} #${index} failing with ${plan.error}` +
                  `${plan.persistent ? " from then on" : ""}: ${problem}`);
              }
            }
          }
        }
      }
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`${tried} runs with one call failing; ${problems} problems`);
  process.exitCode = problems || !tried ? 1 : 0;
}

const argv = process.argv.slice(2);
if (argv[0] === "--child") {
  await child(argv[1], argv[2], argv[3]);
} else if (argv.length >= 1) {
  const runtimes = argv.slice(1).map((r) => r.split(" "));
  await main(argv[0], runtimes.length ? runtimes : [[process.execPath]]);
} else {
  console.error("usage: node wasi_faults.mjs MODULE [RUNTIME...]");
  process.exitCode = 2;
}
