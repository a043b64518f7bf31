#!/usr/bin/env python3
"""Fails each system call of a run in turn, as curl's torture tests do.

For a few runs that together reach every place the program reads, writes
or waits (a result, a refusal, the end of input inside a number, a number
split across many reads, a terminal session, non-blocking pipes answered
slowly), strace lists the calls the program makes on its standard
descriptors. Each run is then repeated once per call and per error that
call can meet, with strace making that one call fail:

  - EINTR and EAGAIN must change nothing: the same bytes, the same status;
  - EIO, ENOSPC, EPIPE and EBADF (ENOMEM for poll), once or from that
    call on, and a write that takes nothing (reported as EIO), must end the run with status 2 and the documented message
    (none when standard error fails too), with nothing written to
    standard output after the failure, no memory asked for after the
    start, no hang and no crash.

Short reads are the kernel's own here: the split number and the slow
pipes deliver the input a piece at a time. The C library's start-up calls
(brk, mprotect, ...) belong to it, not to the program, and are not failed.

  tests/syscall_faults.py PROGRAM...
"""
import errno
import fcntl
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import termios
import threading
import time

TIMEOUT = 10  # seconds: a run that takes longer hangs
OWN_CALLS = ("read", "write", "poll")
MEMORY_CALLS = ("brk", "mmap", "munmap", "mremap")
TRANSIENT = {"read": ["EINTR", "EAGAIN"], "write": ["EINTR", "EAGAIN"], "poll": ["EINTR"]}
FAILING = {"read": ["EIO", "EBADF"], "write": ["EIO", "ENOSPC", "EPIPE", "EBADF"],
           "poll": ["ENOMEM"]}


class Run:
    """One way of driving the program: what it is given and how."""

    def __init__(self, name, answers, interactive=None, pieces=None):
        self.name = name
        self.answers = answers          # the lines, in order
        self.interactive = interactive  # None, "terminal" or "nonblocking pipes"
        self.pieces = pieces            # input written in these pieces, with pauses


RUNS = [
    Run("a result", ["circle area 2"]),
    Run("a refusal", ["cube volume"]),
    Run("the end of input inside a number", ["cuboid volume 2 3 4e"]),
    Run("a number split across reads", None,
        pieces=[b"square area 0.", *[b"0" * 60_000] * 4, b"25\n"]),
    Run("a terminal session", ["circle", "area", "2"], interactive="terminal"),
    Run("non-blocking pipes, answered slowly", ["cuboid", "surface", "2", "3", "4"],
        interactive="nonblocking pipes"),
]


def prompts_in(data):
    return len(re.findall(rb": \r?\n", data))


def feed_pieces(fd, pieces, proc):
    """Writes each piece once the program has read all of the one before,
    so that the reads, and so the calls to fail, are the same every time:
    each piece fits the empty pipe and is read whole (or as far as the
    program's buffer has room)."""
    deadline = time.monotonic() + TIMEOUT
    left = bytearray(4)
    try:
        for piece in pieces:
            os.write(fd, piece)
            while time.monotonic() < deadline and proc.poll() is None:
                fcntl.ioctl(fd, termios.FIONREAD, left)
                if int.from_bytes(left, sys.byteorder) == 0:
                    break
                time.sleep(0.001)
    except OSError:
        pass  # the program stopped reading
    finally:
        os.close(fd)


def converse(out_fd, in_fd, answers, proc, junk=0):
    """Reads the program's output from out_fd and types answer k once the
    k-th prompt has come, as a person or a program answering prompts does.
    Returns what it wrote, less `junk` bytes that were put in the pipe
    before it started, and whether it was still running at the deadline."""
    seen = b""
    sent = 0
    deadline = time.monotonic() + TIMEOUT
    hung = True
    while time.monotonic() < deadline:
        ready, _, _ = select.select([out_fd], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(out_fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                hung = False
                break
            seen += chunk
        elif proc.poll() is not None:
            hung = False
            break
        while in_fd is not None and sent < len(answers) and prompts_in(seen[junk:]) > sent:
            time.sleep(0.02)
            try:
                os.write(in_fd, answers[sent].encode() + b"\n")
            except OSError:
                pass
            sent += 1
            if sent == len(answers):
                os.close(in_fd)
                in_fd = None
    if in_fd is not None:
        os.close(in_fd)
    return seen[junk:], hung


def execute(command, run):
    """Runs `command` as `run` says. Returns (out, err, status, hung)."""
    err_file = tempfile.TemporaryFile()
    hung = False
    if run.interactive == "terminal":
        master, slave = pty.openpty()
        attrs = termios.tcgetattr(slave)
        attrs[3] &= ~termios.ECHO  # the answers are not shown back
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        proc = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=err_file)
        os.close(slave)
        # The program's output comes on the master; answers go to it too.
        out, hung = converse(master, os.dup(master), run.answers, proc)
        os.close(master)
    elif run.interactive == "nonblocking pipes":
        in_r, in_w = os.pipe()
        out_r, out_w = os.pipe()
        for fd in (in_r, out_w):
            fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
        # A full pipe: the program's first write must wait for room.
        junk = fcntl.fcntl(out_w, 1031, 4096)  # F_SETPIPE_SZ
        os.write(out_w, b"x" * junk)
        proc = subprocess.Popen(command, stdin=in_r, stdout=out_w, stderr=err_file)
        os.close(in_r)
        os.close(out_w)
        time.sleep(0.05)
        out, hung = converse(out_r, in_w, run.answers, proc, junk)
        os.close(out_r)
    else:
        in_r, in_w = os.pipe()
        proc = subprocess.Popen(command, stdin=in_r, stdout=subprocess.PIPE, stderr=err_file)
        os.close(in_r)
        pieces = run.pieces or [("\n".join(run.answers)).encode()]
        writer = threading.Thread(target=feed_pieces, args=(in_w, pieces, proc))
        writer.start()
        out = b""
        try:
            out, _ = proc.communicate(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            hung = True
        writer.join()
    try:
        status = proc.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        proc.kill()
        status = proc.wait()
        hung = True
    err_file.seek(0)
    return out, err_file.read(), status, hung


CALL = re.compile(r"^(?:\d+ +)?(\w+)\((\d+)?")


def calls_of(trace_path):
    """The calls strace saw: (name, first argument or None, injected)."""
    calls = []
    with open(trace_path) as trace:
        for line in trace:
            m = CALL.match(line)
            if m:
                calls.append((m.group(1), m.group(2), "INJECTED" in line))
    return calls


def traced(program, run, inject=None):
    with tempfile.NamedTemporaryFile(suffix=".trace") as trace:
        command = ["strace", "-qq", "-f", "-o", trace.name,
                   "-e", "trace=" + ",".join(OWN_CALLS + MEMORY_CALLS)]
        if inject:
            command += ["-e", "inject=" + inject]
        out, err, status, hung = execute(command + [program], run)
        return out, err, status, hung, calls_of(trace.name)


def own_calls(calls):
    """The index among calls of the same name (1-based, as strace's when=
    counts them) of each call on a standard descriptor, in order."""
    counts = {}
    found = []
    for name, fd, _ in calls:
        counts[name] = counts.get(name, 0) + 1
        if name in OWN_CALLS and (name == "poll" or fd in ("0", "1", "2")):
            found.append((name, counts[name], fd))
    return found


def check(program, run):
    """Every call of `run` failed in turn. Returns the problems found."""
    ref_out, ref_err, ref_status, hung, calls = traced(program, run)
    if hung or ref_status not in (0, 1):
        return [f"{run.name}: the run itself gave status {ref_status}{' (hung)' if hung else ''}"], 0
    targets = own_calls(calls)
    kinds = sorted({name for name, _, _ in targets})
    print(f"  {run.name}: {len(targets)} calls ({', '.join(kinds)}), status {ref_status}")
    problems, tried = [], 0
    for name, index, fd in targets:
        where = f"{name} #{index}" + (f" on {fd}" if fd else "")
        # (how strace fails it, what it is called, the error the program
        # must report or None, from then on)
        plans = [(f"error={e}:when={index}", e, None, False) for e in TRANSIENT[name]]
        plans += [(f"error={e}:when={index}", e, e, False) for e in FAILING[name]]
        plans += [(f"error={e}:when={index}+", f"{e} from then on", e, True) for e in FAILING[name]]
        if name == "write":  # a write that takes nothing would be retried for ever
            plans.append((f"retval=0:when={index}", "a count of 0", "EIO", False))
        for how, called, error, persistent in plans:
            tried += 1
            what = f"{run.name}: {where} failing with {called}"
            # A program answered over non-blocking pipes may meet one more
            # or one fewer EAGAIN on a busy machine, and so make fewer
            # calls: a run in which the call never came is tried again.
            for _ in range(3):
                out, err, status, hung, seen = traced(program, run, f"{name}:{how}")
                if any(injected for _, _, injected in seen):
                    break
            problems += judge(what, (ref_out, ref_err, ref_status), (out, err, status, hung, seen),
                              name, error, persistent)
    return problems, tried


def judge(what, ref, got, name, error, persistent):
    """The problems of one run with a call failing: with `error` None the
    failure must change nothing, else the run must stop as documented."""
    ref_out, ref_err, ref_status = ref
    out, err, status, hung, calls = got
    if hung:
        return [f"{what}: hung"]
    if status < 0 or status >= 128:
        return [f"{what}: ended by signal {-status if status < 0 else status - 128}"]
    # The dynamic loader reads and maps libraries first: the start is the
    # first call on a standard descriptor.
    start = next((i for i, c in enumerate(calls) if c[0] in OWN_CALLS and c[1] in ("0", "1", "2")),
                 len(calls))
    grew = [c[0] for c in calls[start:] if c[0] in MEMORY_CALLS]
    if grew:
        return [f"{what}: asked for memory after the start ({', '.join(grew)})"]
    if error is None:
        if (out, err, status) != (ref_out, ref_err, ref_status):
            return [f"{what}: gave status {status}, {len(out)} bytes, error {err!r}; "
                    f"without it {ref_status}, {len(ref_out)} bytes"]
        return []
    problems = []
    if status != 2:
        problems.append(f"status {status}")
    if not ref_out.startswith(out):
        problems.append("output that the run without the failure does not begin with")
    failed_at = next((i for i, c in enumerate(calls) if c[2]), None)
    if failed_at is None:
        problems.append("strace injected nothing")
    else:
        after = [c for c in calls[failed_at + 1:] if c[0] == "write" and c[1] == "1"]
        if after:
            problems.append(f"{len(after)} writes to standard output after the failure")
    text = os.strerror(getattr(errno, error))
    # A failed wait is the failure of the read or the write that waited.
    kinds = ("read", "write") if name == "poll" else (name,)
    expected = [f"shapecalc: {kind} error: {text}\n".encode() for kind in kinds]
    if name == "write" and persistent:
        expected = [b""]  # standard error fails too: nothing can be said
    if err not in expected:
        problems.append(f"standard error {err!r}")
    return [f"{what}: {', '.join(problems)}"] if problems else []


def main(programs):
    problems = []
    tried = 0
    for program in programs:
        print(f"== {program}")
        for run in RUNS:
            found, count = check(program, run)
            problems += found
            tried += count
    for p in problems:
        print(f"   FAILED: {p}")
    print(f"{tried} runs with one call failing; {len(problems)} problems")
    return 1 if problems or tried == 0 else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
