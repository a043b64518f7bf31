// Validates CycloneDX JSON SBOMs against the official schema of the
// version each says it is (1.5 or later), strictly (no property the
// schema does not name), with CycloneDX's own library (pinned in this
// folder's lock file).
//   node validate_sbom.mjs FILE.cdx.json...
import { readFileSync } from "node:fs";
import process from "node:process";
import { Spec, Validation } from "@cyclonedx/cyclonedx-library";

const supported = [Spec.Version.v1dot5, Spec.Version.v1dot6].filter(Boolean);
let failed = 0;
for (const file of process.argv.slice(2)) {
  const text = readFileSync(file, "utf8");
  const { specVersion } = JSON.parse(text);
  if (!supported.includes(specVersion)) {
    console.log(`${file}: CycloneDX ${specVersion}, not ${supported.join(" or ")}`);
    failed++;
    continue;
  }
  const errors = await new Validation.JsonStrictValidator(specVersion).validate(text);
  if (errors === null) {
    console.log(`${file}: valid CycloneDX ${specVersion}`);
  } else {
    console.log(`${file}: INVALID ${JSON.stringify(errors, null, 1).slice(0, 2000)}`);
    failed++;
  }
}
if (!process.argv[2]) {
  console.log("usage: node validate_sbom.mjs FILE.cdx.json...");
  failed = 1;
}
process.exitCode = failed ? 1 : 0;
