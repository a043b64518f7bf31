// The JavaScript runtimes besides Node that the package is tested and
// measured under, from this folder's pinned npm packages: each platform
// package's binary, run directly (the install scripts that would link it
// are not run). As a command, prints one runtime's words for a shell:
//   node runtimes.mjs bun|deno
import { dirname, join } from "node:path";
import process from "node:process";
import { fileURLToPath, pathToFileURL } from "node:url";

const modules = join(dirname(fileURLToPath(import.meta.url)), "node_modules");
export const runtimes = {
  Bun: [join(modules, "@oven/bun-linux-x64/bin/bun")],
  Deno: [join(modules, "@deno/linux-x64-glibc/deno"), "run", "--allow-all"],
};

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const name = Object.keys(runtimes).find((n) => n.toLowerCase() === process.argv[2]);
  if (!name) {
    console.error(`usage: node runtimes.mjs ${Object.keys(runtimes).join("|").toLowerCase()}`);
    process.exit(2);
  }
  console.log(runtimes[name].join(" "));
}
