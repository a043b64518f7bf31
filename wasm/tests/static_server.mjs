// A plain static file server for the page, as anyone would serve it:
// Python's http.server on 127.0.0.1, with no special headers.
//   const { server, origin } = await serve(dir); ... server.kill();
// serveCached(dir) answers the same way, with long cache lifetimes.
import { spawn } from "node:child_process";
import { readFile } from "node:fs/promises";
import { createServer as createHttpServer } from "node:http";
import { createServer } from "node:net";
import { extname, join, normalize } from "node:path";

async function freePort() {
  const probe = createServer();
  await new Promise((resolve) => probe.listen(0, "127.0.0.1", resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

// Resolves once `path` (below the origin) answers.
export async function serve(dir, path = "/") {
  const port = await freePort();
  const server = spawn("python3", ["-m", "http.server", "--bind", "127.0.0.1",
                                   "--directory", dir, String(port)],
                       { stdio: "ignore" });
  const origin = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try {
      if ((await fetch(`${origin}${path}`)).ok) return { server, origin };
    } catch {}
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  server.kill();
  throw new Error("the static server did not start");
}

// A server that tells browsers to keep every file for ten minutes, as
// many hosts do: what a page must not let mix its versions. It serves
// `dir` as it is at each request, so a test can update the files under
// it, and stops with kill().
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm", ".svg": "image/svg+xml",
  ".webmanifest": "application/manifest+json" };
export async function serveCached(dir) {
  const server = createHttpServer(async (request, response) => {
    let path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    if (path.endsWith("/")) path += "index.html";
    try {
      const body = await readFile(join(dir, path));
      response.writeHead(200, { "Content-Type": TYPES[extname(path)] ?? "application/octet-stream",
        "Cache-Control": "max-age=600" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const kill = () => { server.closeAllConnections(); server.close(); };
  return { server: { kill }, origin: `http://127.0.0.1:${server.address().port}` };
}
