// Validates the release's provenance (an in-toto Statement v1 with a SLSA
// Provenance v1 predicate) against provenance.schema.json (no field that
// in-toto and SLSA do not name), with Ajv (pinned in this folder's lock file).
//   node validate_provenance.mjs FILE.intoto.json...
import { readFileSync } from "node:fs";
import process from "node:process";
import Ajv from "ajv";
import addFormats from "ajv-formats";

const schema = JSON.parse(readFileSync(new URL("provenance.schema.json", import.meta.url), "utf8"));
// Ajv's strict mode judges how a schema is written, not the document.
const ajv = new Ajv({ allErrors: true, strict: false });
addFormats(ajv);
const validate = ajv.compile(schema);
let failed = process.argv.length < 3 ? 1 : 0;
for (const file of process.argv.slice(2)) {
  if (validate(JSON.parse(readFileSync(file, "utf8")))) {
    console.log(`${file}: a valid in-toto Statement v1 with SLSA Provenance v1`);
  } else {
    console.log(`${file}: INVALID ${JSON.stringify(validate.errors.slice(0, 3), null, 1)}`);
    failed++;
  }
}
process.exitCode = failed ? 1 : 0;
