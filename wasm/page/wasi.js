// Just enough of WASI for shapecalc in a page: standard input from a queue
// of bytes that the page fills, standard output and error to callbacks, and
// an exit that ends the run. The module has been through binaryen's
// Asyncify pass, so when it asks for input that has not come yet, its
// stack is saved, the page waits without blocking, and the stack is
// restored when the input arrives.

const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_SPIPE = 70;

// Asyncify's states (asyncify_get_state).
const NORMAL = 0;
const UNWINDING = 1;

// Where Asyncify keeps a paused stack: a page of the module's memory,
// added for it. The first eight bytes say where the saved stack starts
// and ends.
const PAGE = 65536;

// How many bytes of input the program may take before the page gets a
// turn: megabytes pasted at once still leave it responsive.
const TURN = 1 << 20;

class Exit {
  constructor(code) {
    this.code = code;
  }
}

export class Run {
  // module: a compiled WebAssembly.Module; onOutput(fd, bytes) gets what
  // the program writes; onWait() is told when it waits for input.
  constructor(module, { onOutput, onWait }) {
    this.module = module;
    this.onOutput = onOutput;
    this.onWait = onWait;
    this.input = [];       // Uint8Arrays not yet read
    this.ended = false;    // no input will follow the queue
    this.takenThisTurn = 0;
    this.wake = null;      // resolves the wait for input
    this.yields = 0;       // times the program paused to give the page a turn
  }

  give(bytes) {
    if (bytes.length) this.input.push(bytes);
    this.#resume();
  }

  end() {
    this.ended = true;
    this.#resume();
  }

  #resume() {
    if (this.wake) {
      const wake = this.wake;
      this.wake = null;
      wake();
    }
  }

  // Runs the program to its end; resolves to its exit status.
  async start() {
    const instance = await WebAssembly.instantiate(this.module, {
      wasi_snapshot_preview1: this.#imports(),
    });
    const e = instance.exports;
    this.exports = e;
    this.memory = e.memory;
    const pages = this.memory.grow(1);
    this.data = pages * PAGE;
    const view = new Int32Array(this.memory.buffer, this.data, 2);
    view[0] = this.data + 8;
    view[1] = this.data + PAGE;
    let rewinding = false;
    for (;;) {
      try {
        if (rewinding) e.asyncify_start_rewind(this.data);
        e._start();
      } catch (x) {
        if (x instanceof Exit) return x.code;
        throw x;
      }
      if (e.asyncify_get_state() !== UNWINDING) return 0;
      e.asyncify_stop_unwind();
      await this.pause;
      rewinding = true;
    }
  }

  #imports() {
    const run = this;
    const bytes = () => new Uint8Array(run.memory.buffer);
    const words = () => new DataView(run.memory.buffer);
    // Saves the stack and returns to start(), which waits for `promise`.
    const pauseFor = (promise) => {
      run.pause = promise;
      run.exports.asyncify_start_unwind(run.data);
    };
    return {
      fd_read(fd, iovs, count, nread) {
        if (run.exports.asyncify_get_state() !== NORMAL) {
          run.exports.asyncify_stop_rewind();
        }
        if (fd !== 0) return ERRNO_BADF;
        if (run.input.length === 0 && !run.ended) {
          run.takenThisTurn = 0;
          run.onWait();
          pauseFor(new Promise((resolve) => { run.wake = resolve; }));
          return ERRNO_SUCCESS;
        }
        if (run.takenThisTurn >= TURN) {
          run.takenThisTurn = 0;
          run.yields++;
          pauseFor(new Promise((resolve) => setTimeout(resolve, 0)));
          return ERRNO_SUCCESS;
        }
        const m = bytes(), w = words();
        let total = 0;
        for (let i = 0; i < count && run.input.length; i++) {
          const ptr = w.getUint32(iovs + 8 * i, true);
          const len = w.getUint32(iovs + 8 * i + 4, true);
          let done = 0;
          while (done < len && run.input.length) {
            const head = run.input[0];
            const n = Math.min(len - done, head.length);
            m.set(head.subarray(0, n), ptr + done);
            done += n;
            if (n === head.length) run.input.shift();
            else run.input[0] = head.subarray(n);
          }
          total += done;
        }
        run.takenThisTurn += total;
        w.setUint32(nread, total, true);
        return ERRNO_SUCCESS;
      },
      fd_write(fd, iovs, count, nwritten) {
        if (fd !== 1 && fd !== 2) return ERRNO_BADF;
        const m = bytes(), w = words();
        let total = 0;
        for (let i = 0; i < count; i++) {
          const ptr = w.getUint32(iovs + 8 * i, true);
          const len = w.getUint32(iovs + 8 * i + 4, true);
          run.onOutput(fd, m.slice(ptr, ptr + len));
          total += len;
        }
        w.setUint32(nwritten, total, true);
        return ERRNO_SUCCESS;
      },
      fd_seek() {
        return ERRNO_SPIPE;
      },
      fd_close() {
        return ERRNO_SUCCESS;
      },
      // Only a sleep is ever asked for here (input is never "not ready"),
      // and it is over at once: each subscription's event is reported.
      poll_oneoff(subscriptions, events, count, nevents) {
        const w = words();
        for (let i = 0; i < count; i++) {
          const sub = subscriptions + 48 * i, ev = events + 32 * i;
          w.setBigUint64(ev, w.getBigUint64(sub, true), true);  // userdata
          w.setUint16(ev + 8, ERRNO_SUCCESS, true);              // error
          w.setUint8(ev + 10, w.getUint8(sub + 8));              // type
        }
        w.setUint32(nevents, count, true);
        return ERRNO_SUCCESS;
      },
      proc_exit(code) {
        throw new Exit(code);
      },
    };
  }
}
