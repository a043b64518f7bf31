#!/usr/bin/env python3
"""Writes the release set's provenance: an in-toto Statement v1 whose
predicate is SLSA Provenance v1.

    release/provenance.py SET_DIR RECORD.json OUT.json

Every file that SHA256SUMS names is a subject, with its SHA-256. The
build's external parameters are the commit and the source tarball (by
digest); its resolved dependencies are the build record's Debian packages,
each by package URL and, where one was downloaded or the signed lists give
it, the .deb's SHA-256. The builder is what it is: release/make-release run
by a maintainer on a Debian 12 machine, no hosted build service, so this
is SLSA Build Level 1: rebuilding the set from the build record is how
anyone checks it. The statement depends on the set and the record alone
(no time of day), so that two makings of the same set agree.
"""

import json
import os
import sys

from third_party import debian_purl

BUILD_TYPE = "urn:shapecalc:build-type:make-release:v1"
BUILDER = "urn:shapecalc:builder:make-release-on-a-maintainer-machine"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    set_dir, record_path, out = sys.argv[1:]
    with open(os.path.join(set_dir, "SHA256SUMS")) as f:
        subjects = [{"name": name.lstrip("*"), "digest": {"sha256": digest}}
                    for digest, name in (line.split() for line in f if line.strip())]
    with open(record_path) as f:
        record = json.load(f)
    dependencies = []
    for p in record["packages"]:
        entry = {"uri": debian_purl(p["package"], p["version"], p["arch"]), "annotations": {"used": p["used"]}}
        if p.get("sha256"):
            entry["digest"] = {"sha256": p["sha256"]}
        dependencies.append(entry)
    statement = {
        "_type": "https://in-toto.io/Statement/v1",
        "subject": subjects,
        "predicateType": "https://slsa.dev/provenance/v1",
        "predicate": {
            "buildDefinition": {
                "buildType": BUILD_TYPE,
                "externalParameters": {
                    "commit": record["commit"],
                    "source": {"name": record["source"]["name"],
                               "digest": {"sha256": record["source"]["sha256"]}},
                },
                "internalParameters": {
                    "sourceDateEpoch": record["source_date_epoch"],
                    "packageLists": record["package_lists"],
                },
                "resolvedDependencies": dependencies,
            },
            "runDetails": {
                "builder": {"id": BUILDER},
                "metadata": {"invocationId": f"{record['source']['name']}@{record['commit']}"},
            },
        },
    }
    with open(out, "w") as f:
        json.dump(statement, f, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
