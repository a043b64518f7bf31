#!/usr/bin/env python3
"""Writes cmake/CrossPresets.json, the presets of every target of
targets.txt, the one table of targets. CMakePresets.json includes
that file and holds no preset of a target itself.

    tools/cross_presets.py           rewrite cmake/CrossPresets.json
    tools/cross_presets.py --check   fail if it is not what the table gives

The file is this script's alone: a row removed from the table is a preset
removed. Each target gets a configure and a build preset; a target whose
programs can run here (an emulator is named) also gets a test and a
workflow preset."""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PRESETS = ROOT / "CMakePresets.json"
GENERATED = ROOT / "cmake" / "CrossPresets.json"
INCLUDE = "cmake/CrossPresets.json"
TABLE = ROOT / "targets.txt"


def rows():
    """Every row of the table: name, triplet, processor, emulator, linkage,
    about. The one reader of targets.txt in Python."""
    for line in TABLE.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        yield tuple(line.split(None, 5))


def targets():
    for name, _triplet, _processor, emulator, linkage, about in rows():
        yield name, emulator, linkage, about


def generated():
    out = {
        "version": 6,
        # The hidden base presets, which every preset inherits.
        "include": ["BasePresets.json"],
        "configurePresets": [{
            "name": "cross",
            "hidden": True,
            "inherits": "base",
            "toolchainFile": "${sourceDir}/cmake/toolchains/cross.cmake",
            "cacheVariables": {
                "SHAPECALC_BENCH": "OFF",
                "SHAPECALC_REQUIRE_TESTS": "ON",
                "CMAKE_COMPILE_WARNING_AS_ERROR": "ON",
            },
        }],
        "buildPresets": [],
        "testPresets": [{
            "name": "cross",
            "hidden": True,
            "inherits": "base",
            # The emulators are slow: the sampled tests take every 20th case.
            "environment": {"SHAPECALC_TEST_SAMPLE_DIVISOR": "20"},
        }],
        "workflowPresets": [],
    }
    for name, emulator, linkage, about in targets():
        runs = emulator != "-"
        how = f", tests under {emulator}" if runs else ""
        out["configurePresets"].append({
            "name": name,
            "displayName": about + how,
            "inherits": "cross",
            "cacheVariables": {"SHAPECALC_TARGET": name,
                               "SHAPECALC_LINKAGE": linkage},
        })
        out["buildPresets"].append(
            {"name": name, "inherits": "base", "configurePreset": name})
        if not runs:
            continue
        test = {"name": name, "configurePreset": name, "inherits": "cross"}
        if emulator == "node":
            # A WebAssembly program sees no files but those it is given:
            # the unit tests read their test vectors.
            test["environment"] = {
                "SHAPECALC_WASI_DIRS": "${sourceDir}/tests/data"}
        out["testPresets"].append(test)
        out["workflowPresets"].append({
            "name": name,
            "displayName": f"Configure, build and test for {about}",
            "steps": [{"type": t, "name": name}
                      for t in ("configure", "build", "test")],
        })
    return json.dumps(out, indent=2) + "\n"


def problems_in_main_file(wanted):
    """What CMakePresets.json does that it must leave to the generated file."""
    main = json.loads(PRESETS.read_text())
    mine = {p["name"] for kind in ("configurePresets", "buildPresets",
                                   "testPresets", "workflowPresets")
            for p in json.loads(wanted)[kind]}
    found = []
    if INCLUDE not in main.get("include", []):
        found.append(f"CMakePresets.json does not include {INCLUDE}")
    for kind, presets in main.items():
        if kind.endswith("Presets"):
            found += [f"CMakePresets.json defines {kind[:-7]} preset "
                      f"'{p['name']}', which {INCLUDE} owns"
                      for p in presets if p["name"] in mine]
    return found


def main():
    wanted = generated()
    if "--check" in sys.argv[1:]:
        found = problems_in_main_file(wanted)
        current = GENERATED.read_text() if GENERATED.exists() else ""
        if current != wanted:
            found.append(f"{INCLUDE} differs from targets.txt: "
                         "run tools/cross_presets.py")
        for problem in found:
            print(problem)
        return 1 if found else 0
    GENERATED.write_text(wanted)
    return 0


if __name__ == "__main__":
    sys.exit(main())
