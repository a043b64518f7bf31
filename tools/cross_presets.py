#!/usr/bin/env python3
"""Writes the presets of every cross target into CMakePresets.json from
cmake/targets.txt, the one table of targets.

    tools/cross_presets.py           rewrite CMakePresets.json
    tools/cross_presets.py --check   fail if it is not what the table gives

Each target gets a configure and a build preset; a target whose programs
can run here (an emulator is named) also gets a test and a workflow
preset. Every other preset is kept as it is."""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PRESETS = ROOT / "CMakePresets.json"
TABLE = ROOT / "cmake" / "targets.txt"


def targets():
    for line in TABLE.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        name, triplet, processor, emulator, about = line.split(None, 4)
        yield name, emulator, about


def generated(presets):
    rows = list(targets())
    names = {name for name, _, _ in rows}

    def keep(kind):
        return [p for p in presets[kind] if p["name"] not in names]

    out = dict(presets)
    out["configurePresets"] = keep("configurePresets")
    out["buildPresets"] = keep("buildPresets")
    out["testPresets"] = keep("testPresets")
    out["workflowPresets"] = keep("workflowPresets")
    for name, emulator, about in rows:
        runs = emulator != "-"
        how = f", tests under {emulator}" if runs else ""
        out["configurePresets"].append({
            "name": name,
            "displayName": about + how,
            "inherits": "cross",
            "toolchainFile": "${sourceDir}/cmake/toolchains/cross.cmake",
            "cacheVariables": {"SHAPECALC_TARGET": name},
        })
        out["buildPresets"].append(
            {"name": name, "inherits": "base", "configurePreset": name})
        if not runs:
            continue
        out["testPresets"].append(
            {"name": name, "configurePreset": name, "inherits": "cross"})
        out["workflowPresets"].append({
            "name": name,
            "displayName": f"Configure, build and test for {about}",
            "steps": [{"type": t, "name": name}
                      for t in ("configure", "build", "test")],
        })
    return json.dumps(out, indent=2) + "\n"


def main():
    current = PRESETS.read_text()
    wanted = generated(json.loads(current))
    if "--check" in sys.argv[1:]:
        if current != wanted:
            print("CMakePresets.json differs from cmake/targets.txt: "
                  "run tools/cross_presets.py")
            return 1
        return 0
    PRESETS.write_text(wanted)
    return 0


if __name__ == "__main__":
    sys.exit(main())
