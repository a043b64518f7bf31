// A plain static file server for the page, as anyone would serve it:
// Python's http.server on 127.0.0.1, with no special headers.
//   const { server, origin } = await serve(dir); ... server.kill();
import { spawn } from "node:child_process";
import { createServer } from "node:net";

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
