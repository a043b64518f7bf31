// The page's terminal: shows what shapecalc writes, sends it what the
// person types when they press Enter (or pastes, line by line), and says
// in words how each run ended. Program output goes into the page as text
// nodes, never as markup, and every byte it wrote is kept as written, for
// "Save transcript".
//
// What a screen reader hears: each prompt once, when the program waits for
// its answer (#say), and at the end the ending in words with the exit
// status (#status), while the focus stays in the answer field. The
// transcript itself is a log that is not read out as it grows, so nothing
// is said twice.
import { Run } from "./wasi.js";

const terminal = document.getElementById("terminal");
const transcript = document.getElementById("transcript");
const form = document.getElementById("prompt");
const line = document.getElementById("line");
const say = document.getElementById("say");
const status = document.getElementById("status");
const again = document.getElementById("again");
const copyLink = document.getElementById("copy-link");
const save = document.getElementById("save");

// A pasted line this long is echoed in part: the program still gets all.
const ECHO_LIMIT = 4096;
// A refused word is quoted in the ending up to this many characters.
const QUOTE_LIMIT = 40;

const encoder = new TextEncoder();
let module = null;
let run = null;       // the run in progress, if any
let output = [];      // every chunk the program wrote, in order
let spoken = "";      // what the program wrote since the last prompt was said
let typed = [];       // the lines sent in this run
// Lines from a link, shown in the one-line field joined by blanks: sent
// as the lines they were, unless the field was changed since.
let linked = null;    // { shown, text }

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

// For the benchmark: how long after navigation the first words came (or,
// for a program that writes none, its end).
function markFirstOutput() {
  if (!performance.getEntriesByName("shapecalc-first-output").length) {
    performance.mark("shapecalc-first-output");
  }
}

// Every byte the program wrote, standard output and error as they came:
// what "Save transcript" downloads.
function outputBytes() {
  const all = new Uint8Array(output.reduce((n, chunk) => n + chunk.length, 0));
  let at = 0;
  for (const chunk of output) {
    all.set(chunk, at);
    at += chunk.length;
  }
  return all;
}

function quote(word) {
  const shown = word.length > QUOTE_LIMIT ? `${word.slice(0, QUOTE_LIMIT)}…` : word;
  return `“${shown}”`;
}

// The ending of a run in words, from what the program wrote and its status.
function ending(code, out, err) {
  const last = out.trimEnd().split("\n").pop() ?? "";
  if (code === 0) {
    if (/^-?nan$/.test(last)) {
      return `Result: ${last}, not a number: a dimension was not a number, or was missing`;
    }
    if (/^-?inf$/.test(last)) {
      return `Result: ${last}, infinite: a dimension was too large for the arithmetic`;
    }
    return `Result: ${last}`;
  }
  if (code === 1) {
    const refused = /(Shape|Attribute) `([^]*)` does not exist!\n?$/.exec(out);
    if (refused && refused[1] === "Shape") {
      return `Refused: ${quote(refused[2])} is not a shape it knows (circle, square, cuboid)`;
    }
    if (refused) return `Refused: ${quote(refused[2])} is not a quantity of that shape`;
  }
  if (code === 2 && err.trim()) return `Stopped: ${err.trim().replace(/^shapecalc: /, "")}`;
  return "Ended";
}

// The field stays enabled once the page has started: a line typed while
// the program is busy waits for it, and one typed after a run starts the next.
function setWaiting(waiting) {
  form.dataset.waiting = waiting ? "yes" : "no";
  if (waiting && document.activeElement !== line && terminal.contains(document.activeElement)) {
    line.focus();
  }
}

function finish(words, code) {
  const text = code === undefined ? words : `${words}. Exit status ${code}`;
  status.textContent = text;
  document.body.dataset.ending = words;
  if (code !== undefined) document.body.dataset.exitStatus = String(code);
  again.hidden = false;
}

async function start(first) {
  transcript.replaceChildren();
  output = [];
  spoken = "";
  typed = [];
  status.textContent = "";
  say.textContent = "";
  delete document.body.dataset.exitStatus;
  delete document.body.dataset.ending;
  delete document.body.dataset.yields;
  const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
  const texts = { 1: "", 2: "" };
  const show = (fd, text) => {
    texts[fd] += text;
    spoken += text;
    append(text, fd === 2 ? "stderr" : "stdout");
  };
  const current = new Run(module, {
    onOutput(fd, bytes) {
      markFirstOutput();
      output.push(bytes);
      show(fd, decoders[fd].decode(bytes, { stream: true }));
    },
    onWait() {
      setWaiting(true);
      // The prompt, said once; a result or refusal is said at the end.
      const prompt = spoken.trim().split("\n").pop();
      if (prompt) say.textContent = prompt;
      spoken = "";
    },
  });
  run = current;
  setWaiting(false);
  if (first !== undefined) submit(first);
  try {
    const code = await current.start();
    for (const fd of [1, 2]) {
      const rest = decoders[fd].decode();
      if (rest) show(fd, rest);
    }
    markFirstOutput();
    document.body.dataset.yields = String(current.yields);
    finish(ending(code, texts[1], texts[2]), code);
  } catch (error) {
    // A trap in the module, or any other failure: said, and "Run again"
    // starts over.
    finish(`The program stopped on an error of its own (${error.message}); ` +
           "your input was not the cause. Run again to start over");
  } finally {
    if (run === current) run = null;
    setWaiting(false);
  }
}

// A line sent while the program runs is its input; sent after a run has
// ended, it starts a new run with that line as its first.
function submit(text) {
  if (!run) {
    start(text);
    return;
  }
  echo(text);
  typed.push(text);
  setWaiting(false);
  run.give(encoder.encode(`${text}\n`));
}

// What the field holds: its text, or the lines from a link it shows.
function fieldText() {
  return linked && line.value === linked.shown ? linked.text : line.value;
}

function fill(text) {
  const shown = text.replace(/\r\n|\r|\n/g, " ");
  line.value = shown;
  linked = shown === text ? null : { shown, text };
}

form.addEventListener("submit", (event) => {
  event.preventDefault();
  const text = fieldText();
  line.value = "";
  linked = null;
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

// A paste with line ends replaces the selection, as in any field, and
// what is then before the last line end is sent line by line, as a
// terminal would; what follows it stays in the field.
line.addEventListener("paste", (event) => {
  const text = event.clipboardData?.getData("text/plain") ?? "";
  if (!/[\r\n]/.test(text)) return;
  event.preventDefault();
  const value = line.value;
  const lines = (value.slice(0, line.selectionStart) + text).split(/\r\n|\r|\n/);
  const rest = value.slice(line.selectionEnd);
  linked = null;
  line.value = lines.pop() + rest;
  line.setSelectionRange(line.value.length - rest.length, line.value.length - rest.length);
  submit(lines.join("\n"));
});

// An example is typed into the field, ready for Enter.
for (const example of document.querySelectorAll(".example")) {
  example.addEventListener("click", () => {
    fill(example.textContent);
    line.focus();
  });
}

again.addEventListener("click", () => {
  line.focus();
  start();
});

// A link that carries a dialogue: the page's address with the lines
// after "#", put into the field when the page opens, never sent by itself.
// It holds the lines already sent in this run, then what the field holds,
// in that order, so that it replays the dialogue as far as it has gone.
copyLink.addEventListener("click", async () => {
  const field = fieldText();
  const words = (field === "" ? typed : [...typed, field]).join("\n");
  const link = `${location.origin}${location.pathname}#${encodeURIComponent(words)}`;
  try {
    await navigator.clipboard.writeText(link);
    say.textContent = `Link copied: ${link}`;
  } catch {
    say.textContent = `Copy this link: ${link}`;
  }
});

save.addEventListener("click", () => {
  const url = URL.createObjectURL(new Blob([outputBytes()], { type: "application/octet-stream" }));
  const a = document.createElement("a");
  a.href = url;
  a.download = "shapecalc-transcript.txt";
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
});

function fromAddress() {
  if (location.hash.length > 1) {
    try {
      fill(decodeURIComponent(location.hash.slice(1)));
    } catch {
      fill(location.hash.slice(1));
    }
  }
}

addEventListener("hashchange", fromAddress);

async function main() {
  const response = await fetch("shapecalc.wasm");
  if (!response.ok) throw new Error(`shapecalc.wasm: ${response.status}`);
  module = await WebAssembly.compile(await response.arrayBuffer());
  line.disabled = false;
  document.getElementById("send").disabled = false;
  fromAddress();
  line.focus();
  start();
  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }
}

window.shapecalc = { outputBytes };
main().catch((error) => {
  const notice = document.getElementById("notice");
  notice.textContent = `The calculator could not start: ${error.message}. Reload the page; ` +
    "if it still fails, install shapecalc on your computer (see below).";
  notice.hidden = false;
  terminal.hidden = true;
});
