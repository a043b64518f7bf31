// Starts the page's program where it can run, and says in plain words what
// is missing where it cannot. A classic script, so that it runs where a
// module would not (a page opened from a file), and no inline code, which
// the page's Content-Security-Policy forbids.
"use strict";
(function boot() {
  const notice = document.getElementById("notice");
  // A page that cannot run shows no terminal to type into.
  function say(text) {
    notice.textContent = text;
    notice.hidden = false;
    document.getElementById("terminal").hidden = true;
  }
  if (location.protocol === "file:") {
    say("This page was opened from a file, and browsers do not run its program " +
        "from files. Serve its folder over HTTP and open it there: for example, " +
        "run `python3 -m http.server --bind 127.0.0.1 8000` in this folder, then " +
        "open http://127.0.0.1:8000/ in your browser.");
    return;
  }
  if (typeof WebAssembly !== "object" || typeof WebAssembly.compile !== "function") {
    say("This calculator is a WebAssembly program, and this browser has " +
        "WebAssembly turned off or lacks it. Use a current browser with " +
        "WebAssembly on, or install shapecalc on your computer (see below).");
    return;
  }
  const script = document.createElement("script");
  script.type = "module";
  script.src = "page.js";
  script.addEventListener("error", () => {
    say("The page's program could not be loaded. Reload the page; if it " +
        "still fails, install shapecalc on your computer (see below).");
  });
  document.head.append(script);
})();
