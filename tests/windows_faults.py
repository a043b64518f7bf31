#!/usr/bin/env python3
"""The Windows program's reads and writes failed in turn, under Wine.

tests/windows_faults.cpp is the program with a seam in its platform
layer; for a few runs with input from a file (a result, a refusal, the end
of input inside a number, a number that takes several reads), the calls of
ReadFile and WriteFile on the standard handles are counted, and each run
is repeated once per call and per fault:

  - a read or write that moves one byte, a write that moves none once, a
    read that finds a non-blocking pipe empty (ERROR_NO_DATA): the same
    bytes and status;
  - ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_DISK_FULL,
    ERROR_BROKEN_PIPE and ERROR_NO_DATA (a write's pipe being closed), and
    a write that moves nothing for good, once or from that call on: status
    2 and one line "shapecalc: read error: ..." or "write error: ..." in
    the system's words (none when standard error fails too), and nothing
    written to standard output after the failure.

A pipe whose writer has gone (ERROR_BROKEN_PIPE on a read) is the end of
input, not a failure: it must end the run as an end of input does.

  tests/windows_faults.py FAULTS_EXE WINE_COMMAND...

WINE_COMMAND is Wine's program (wine64), with WINEPREFIX and WINEDEBUG in
the environment: a wineserver of its own is kept running beside it for
the many short runs, and Wine's own services are started before them,
apart from their pipes (a server or service that a run started would hold
the run's output open after it ended).
"""
import os
import subprocess
import sys
import tempfile

RUNS = [
    ("a result", b"circle area 2\n"),
    ("a refusal", b"cube volume\n"),
    ("the end of input inside a number", b"cuboid volume 2 3 4e"),
    ("a number taking several reads", b"square area 0." + b"0" * 300_000 + b"25\n"),
]
SAME = {"read": ["short", "232"], "write": ["short", "zero"]}
FAILING = {"read": ["5", "6"], "write": ["5", "6", "112", "109", "232", "zero"]}  # "zero": for good
NAMES = {"5": "ERROR_ACCESS_DENIED", "6": "ERROR_INVALID_HANDLE", "112": "ERROR_DISK_FULL",
         "109": "ERROR_BROKEN_PIPE", "232": "ERROR_NO_DATA", "short": "one byte moved",
         "zero": "nothing moved"}


def execute(command, data, plan, counts):
    # The program writes its counts at its first call on a standard handle;
    # with no counts, Wine never got as far as running it (this happens,
    # rarely, under load: status 1, no output), and the run is made again.
    # A fault of the program cannot hide there: none of its code ran.
    for attempt in range(3):
        if os.path.exists(counts):
            os.remove(counts)
        with tempfile.TemporaryFile() as given:
            given.write(data)
            given.seek(0)
            env = dict(os.environ, SHAPECALC_FAULT=plan, SHAPECALC_FAULT_COUNTS=counts)
            r = subprocess.run(command, stdin=given, capture_output=True, env=env, timeout=60)
        if os.path.exists(counts):
            break
        print(f"   (Wine did not start the program for '{plan}': status {r.returncode}, "
              f"{r.stderr[-200:]!r}; run again)")
    else:
        sys.exit(f"Wine did not start the program three times for '{plan}'")
    with open(counts) as f:
        read, written = (int(n) for n in f.read().split())
    return r.stdout, r.stderr, r.returncode, {"read": read, "write": written}


def judge(call, fault, always, ref, got):
    out, err, status, _ = got
    ref_out, ref_err, ref_status = ref
    if fault in SAME[call] and not (fault == "zero" and always):
        if (out, err, status) == (ref_out, ref_err, ref_status):
            return None
        return f"status {status}, {len(out)} bytes, {err!r}; without it {ref_status}, {len(ref_out)} bytes"
    problems = []
    if status != 2:
        problems.append(f"status {status}")
    if not ref_out.startswith(out):
        problems.append("output that the run without the failure does not begin with")
    prefix = f"shapecalc: {call} error: ".encode()
    if call == "write" and always:
        if err != b"":
            problems.append(f"standard error {err!r}, where it fails too")
    elif not (err.startswith(prefix) and err.endswith(b"\n") and err.count(b"\n") == 1
              and len(err) > len(prefix) + 1):
        problems.append(f"standard error {err!r}")
    return ", ".join(problems) or None


def main(exe, wine):
    server = os.path.join(os.path.dirname(wine[-1]), "wineserver")
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    # The prefix made (the server needs it), that first server gone, then a
    # server of our own kept running, and Wine's services started under it,
    # all apart from the runs' pipes.
    subprocess.run(wine + ["wineboot"], **quiet, check=True, timeout=120)
    subprocess.run([server, "-w"], **quiet, check=True, timeout=120)
    subprocess.run([server, "-p"], **quiet, check=True)
    subprocess.run(wine + ["wineboot"], **quiet, check=True, timeout=120)
    try:
        return judge_all(exe, wine)
    finally:
        subprocess.run([server, "-k"], check=False)


def judge_all(exe, wine):
    command = wine + [exe]
    problems, tried = 0, 0
    with tempfile.TemporaryDirectory() as scratch:
        counts = os.path.join(scratch, "counts")
        for name, data in RUNS:
            ref_out, ref_err, ref_status, calls = execute(command, data, "", counts)
            print(f"  {name}: ReadFile {calls['read']} calls, WriteFile {calls['write']}, "
                  f"status {ref_status}")
            if ref_status not in (0, 1) or ref_err:
                problems += 1
                print(f"   FAILED: {name}: status {ref_status}, {ref_err!r}")
                continue
            ref = (ref_out, ref_err, ref_status)
            for call in ("read", "write"):
                for index in range(1, calls[call] + 1):
                    plans = [(f, False) for f in SAME[call]]
                    plans += [(f, False) for f in FAILING[call] if f not in SAME[call]]
                    # A write that moves nothing is tried for a second
                    # or more before it fails: at the first call only.
                    plans += [(f, True) for f in FAILING[call] if f != "zero" or index == 1]
                    for fault, always in plans:
                        tried += 1
                        plan = f"{call} {index} {fault}{' always' if always else ''}"
                        got = execute(command, data, plan, counts)
                        problem = judge(call, fault, always, ref, got)
                        if got[3][call] < index:
                            problem = "the call never came"
                        if problem:
                            problems += 1
                            print(f"   FAILED: {name}: {call} #{index} with {NAMES[fault]}"
                                  f"{' from then on' if always else ''}: {problem}")
            # A read whose pipe's writer has gone is the end of the input.
            tried += 1
            got = execute(command, data, "read 1 109", counts)
            if got[2] not in (0, 1) or got[1]:
                problems += 1
                print(f"   FAILED: {name}: a broken pipe at the first read: status {got[2]}, {got[1]!r}")
    print(f"{tried} runs with one call failing; {problems} problems")
    return 1 if problems or not tried else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
