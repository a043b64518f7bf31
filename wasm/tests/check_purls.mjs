// Reads every package URL of the set's SBOMs and of its provenance with
// packageurl-js, the purl project's own parser (pinned in this folder's
// lock file), as scanners read them: each Debian package's must parse as
// pkg:deb/debian/NAME@VERSION with its architecture and distro=debian-12,
// and, in an SBOM, name the component's own name and version.
//   node check_purls.mjs FILE.cdx.json... [FILE.intoto.json]
import { readFileSync } from "node:fs";
import process from "node:process";
import { PackageURL } from "packageurl-js";

const problems = [];
let read = 0;
function check(where, purl, component) {
  let parsed;
  try {
    parsed = PackageURL.fromString(purl);
  } catch (error) {
    problems.push(`${where}: ${purl}: ${error.message}`);
    return;
  }
  read++;
  if (parsed.type === "generic") return; // shapecalc itself, published nowhere yet
  const q = parsed.qualifiers ?? {};
  const wrong = [];
  if (parsed.type !== "deb" || parsed.namespace !== "debian") wrong.push("not pkg:deb/debian");
  if (!q.arch) wrong.push("no arch");
  if (q.distro !== "debian-12") wrong.push(`distro ${q.distro}`);
  if (component && (parsed.name !== component.name || parsed.version !== component.version)) {
    wrong.push(`names ${parsed.name} ${parsed.version}, the component ${component.name} ${component.version}`);
  }
  if (wrong.length) problems.push(`${where}: ${purl}: ${wrong.join(", ")}`);
}

const files = process.argv.slice(2);
for (const file of files) {
  const document = JSON.parse(readFileSync(file, "utf8"));
  if (document.bomFormat === "CycloneDX") {
    const subject = document.metadata.component;
    if (subject.purl) check(file, subject.purl, subject);
    for (const c of document.components ?? []) check(file, c.purl ?? "", c);
  } else {
    for (const d of document.predicate.buildDefinition.resolvedDependencies) {
      if (d.uri.startsWith("pkg:")) check(file, d.uri, null);
    }
  }
}
for (const line of problems) console.log(line);
console.log(`${read} package URLs read by packageurl-js in ${files.length} files; ${problems.length} wrong`);
process.exitCode = problems.length || !files.length ? 1 : 0;
