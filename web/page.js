// The page's terminal: shows what shapecalc writes, sends it what the
// person types when they press Enter (or pastes, line by line), and shows
// the exit status. Program output goes into the page as text nodes, never
// as markup.
import { Run } from "./wasi.js";

const transcript = document.getElementById("transcript");
const form = document.getElementById("prompt");
const line = document.getElementById("line");
const send = document.getElementById("send");
const status = document.getElementById("status");
const again = document.getElementById("again");

// A pasted line this long is echoed in part: the program still gets all.
const ECHO_LIMIT = 4096;

const encoder = new TextEncoder();
let run = null;

function append(text, className) {
  const last = transcript.lastChild;
  if (last && last.className === className) {
    last.textContent += text;
  } else {
    const span = document.createElement("span");
    span.className = className;
    span.textContent = text;
    transcript.append(span);
  }
  transcript.scrollTop = transcript.scrollHeight;
}

function echo(text) {
  const shown = text.length > ECHO_LIMIT
    ? `${text.slice(0, ECHO_LIMIT)}… (${text.length - ECHO_LIMIT} more characters)`
    : text;
  append(`${shown}\n`, "typed");
}

function submit(text) {
  if (!run) return;
  echo(text);
  setWaiting(false);
  status.textContent = "Running";
  run.give(encoder.encode(`${text}\n`));
}

// For the benchmark: how long after navigation the first words came (or,
// for a program that writes none, its end).
function markFirstOutput() {
  if (!performance.getEntriesByName("shapecalc-first-output").length) {
    performance.mark("shapecalc-first-output");
  }
}

function setWaiting(waiting) {
  line.disabled = !waiting;
  send.disabled = !waiting;
  if (waiting) line.focus();
}

async function start(module) {
  transcript.replaceChildren();
  again.hidden = true;
  delete document.body.dataset.exitStatus;
  delete document.body.dataset.yields;
  status.textContent = "Running";
  const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
  const current = new Run(module, {
    onOutput(fd, bytes) {
      markFirstOutput();
      append(decoders[fd].decode(bytes, { stream: true }),
             fd === 2 ? "stderr" : "stdout");
    },
    onWait() {
      setWaiting(true);
      status.textContent = "Waiting for your answer";
    },
  });
  run = current;
  let code;
  try {
    code = await current.start();
  } catch (error) {
    status.textContent = `The program stopped: ${error.message}`;
    throw error;
  } finally {
    run = null;
    setWaiting(false);
  }
  for (const fd of [1, 2]) {
    const rest = decoders[fd].decode();
    if (rest) append(rest, fd === 2 ? "stderr" : "stdout");
  }
  markFirstOutput();
  document.body.dataset.yields = String(current.yields);
  status.textContent = `Exit status ${code}`;
  document.body.dataset.exitStatus = String(code);
  again.hidden = false;
  again.focus();
}

form.addEventListener("submit", (event) => {
  event.preventDefault();
  const text = line.value;
  line.value = "";
  submit(text);
});

// Ctrl+D on an empty line ends the input, as in a terminal.
line.addEventListener("keydown", (event) => {
  if (event.ctrlKey && event.key.toLowerCase() === "d" && line.value === "" && run) {
    event.preventDefault();
    append("\n", "typed");
    setWaiting(false);
    run.end();
  }
});

// A paste with line ends is sent line by line, as a terminal would; what
// follows the last line end stays in the field.
line.addEventListener("paste", (event) => {
  const text = event.clipboardData?.getData("text/plain") ?? "";
  if (!/[\r\n]/.test(text) || !run) return;
  event.preventDefault();
  const lines = (line.value + text).split(/\r\n|\r|\n/);
  line.value = lines.pop();
  submit(lines.join("\n"));
});

async function main() {
  const response = await fetch("shapecalc.wasm");
  if (!response.ok) throw new Error(`shapecalc.wasm: ${response.status}`);
  const module = await WebAssembly.compile(await response.arrayBuffer());
  again.addEventListener("click", () => start(module));
  await start(module);
}

main().catch((error) => {
  status.textContent = `shapecalc could not start: ${error.message}`;
});
