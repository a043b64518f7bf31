#!/usr/bin/env python3
"""Writes the release set's build record: every input of its bytes.

    release/build-record.py OUT.json --build TARGET=DIR... --sysroots DIR
        --commit C --tarball FILE --epoch E [--lists DIR]... [--tool NAME]...

Read from what the build used, not from a list kept by hand:
  - each target's build folder: its compilers and binutils (CMake's
    files), the programs the compiler driver runs (cc1plus, as, ld, as the
    driver names them), and every file its link map (shapecalc.map) says
    went into the program;
  - the sysroots in DIR (DIR/TARGET, a link to a verified sysroot): their
    packages, with the SHA-256 of the .deb they were made from. A target
    with a sysroot must have linked its C library and start files from it
    (the link map says), or the record is refused;
  - the programs that wrote the archives (--tool: tar, gzip, ...).
Each file is traced to the Debian package that installed it (dpkg), at its
exact version and architecture, with the .deb's SHA-256 that the machine's
signed lists give. The lists themselves are named by suite, architecture
and date (--lists: apt list folders; their InRelease files). No path of
this machine is recorded: the record is the same wherever the set is made
from the same packages.
"""

import argparse
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys


def run(*args):
    return subprocess.run(args, text=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout


# The programs a build runs whose output goes into the set: the compiler,
# archiver and linker (CMake's record of the compiler), the objcopy that
# strips the program, and what the WebAssembly build packs the npm package
# and the page with (CMake's cache).
COMPILER_KEYS = ("CMAKE_CXX_COMPILER", "CMAKE_AR", "CMAKE_RANLIB", "CMAKE_LINKER")
CACHE_KEYS = ("CMAKE_OBJCOPY", "GZIP", "WASM_OPT", "PYTHON3", "SED", "MANDOC")


def build_programs(build):
    """{key: path} of the programs a build folder ran, from CMake's files."""
    found = {}
    for path in glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeCXXCompiler.cmake")):
        with open(path) as f:
            for line in f:
                m = re.match(r'set\((\w+) "(/[^"]+)"\)$', line.strip())
                if m and m.group(1) in COMPILER_KEYS and os.path.isfile(m.group(2)):
                    found[m.group(1)] = m.group(2)
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            m = re.match(r"(\w+):FILEPATH=(/.+)$", line.strip())
            if m and m.group(1) in CACHE_KEYS and os.path.isfile(m.group(2)):
                found[m.group(1)] = m.group(2)
    return found


def driver_programs(compiler, flags):
    """The programs a compiler driver runs to compile and link."""
    found = []
    for prog in ("cc1plus", "as", "ld", "collect2", "lld", "wasm-ld"):
        path = run(compiler, *flags, f"-print-prog-name={prog}").strip()
        if os.path.isabs(path) and os.path.isfile(path):
            found.append(path)
    return found


def map_inputs(map_path):
    """{path: how} for each file a GNU ld or lld map says it read: "linked"
    for an object file, or an archive a member was taken from; "searched"
    for an archive or shared library from which nothing was taken."""
    found = {}
    with open(map_path, errors="replace") as f:
        for line in f:
            for m in re.finditer(r"(?:^|(?<=[\s(]))(/[^\s()]+\.(?:a|o|so[.\d]*))(\(?)", line):
                path, member = m.group(1), m.group(2)
                if member or path.endswith(".o"):
                    found[path] = "linked"
                else:
                    found.setdefault(path, "searched")
    return found


def compile_flags(build):
    """The flags that select a compiler's target and sysroot, from the
    build's compile commands (the driver names other programs without them)."""
    path = os.path.join(build, "compile_commands.json")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        commands = json.load(f)
    words = commands[0]["command"].split() if commands else []
    return [w for w in words if w.startswith(("--target=", "--sysroot=", "-B"))]


class Sysroots:
    """Which sysroot package holds a path, from each sysroot's records."""

    def __init__(self, folder):
        self.owner = {}
        self.packages = []
        self.targets = set()
        for link in sorted(glob.glob(os.path.join(folder, "*"))):
            self.targets.add(os.path.basename(link))
            root = os.path.realpath(link)
            debs = os.path.join(root, ".debs")
            with open(os.path.join(root, ".shapecalc-sysroot")) as f:
                for line in f:
                    package, version, _, _, arch, _ = line.split()
                    deb = os.path.join(debs, f"{package}_{version.replace(':', '%3a')}_{arch}.deb")
                    with open(deb, "rb") as d:
                        digest = hashlib.sha256(d.read()).hexdigest()
                    record = {"package": package, "version": version, "arch": arch,
                              "sha256": digest, "source": "sysroot", "suites": None,
                              "sysroot": os.path.basename(link)}
                    self.packages.append(record)
                    with open(os.path.join(root, ".files", package)) as files:
                        for name in files:
                            self.owner[os.path.realpath(root + name.strip())] = record

    def find(self, path):
        return self.owner.get(os.path.realpath(path))


def dpkg_owners(paths):
    """The installed package of each path: {path: "name:arch" or "name"},
    asked of dpkg in one call per form of the names (as given, resolved,
    and without /usr for a merged /usr)."""
    owners = {}
    forms = (lambda p: p, os.path.realpath, lambda p: re.sub(r"^/usr(?=/)", "", os.path.realpath(p)))
    for form in forms:
        left = sorted(p for p in paths if p not in owners)
        if not left:
            break
        asked = {}
        for p in left:
            asked.setdefault(form(p), []).append(p)
        out = run("dpkg-query", "-S", *asked)
        for line in out.splitlines():
            if line.startswith("diversion") or ": " not in line:
                continue
            names, _, path = line.partition(": ")
            for p in asked.get(path, []):
                owners.setdefault(p, names.split(",")[0].strip())
    return owners


def origins(wanted):
    """The suites that offer each (package, version) in the machine's
    lists, asked of apt in one call."""
    out = run("apt-cache", "policy", *sorted({p for p, _ in wanted}))
    # Matched by name alone: apt names a package of this machine's
    # architecture without it, and each is installed once.
    found = {(p.split(":")[0], v): set() for p, v in wanted}
    package = current = None
    for line in out.splitlines():
        if not line.startswith(" "):
            package, current = line.rstrip(":").split(":")[0], None
            continue
        m = re.match(r"^ (?:\*\*\*| {3}) (\S+) -?\d+$", line)
        if m:
            current = m.group(1)
            continue
        m = re.match(r"^ +-?\d+ \S+ (\S+?)/\S+ ", line)
        if m and (package, current) in found:
            found[(package, current)].add(m.group(1))
    return {(p, v): sorted(found[(p.split(":")[0], v)]) for p, v in wanted}


def package_facts(names):
    """Version, architecture, the .deb's SHA-256 in the signed lists and
    the suites offering it, of each installed package."""
    facts = {}
    for name in sorted(set(names)):
        out = run("dpkg-query", "-W", "-f", "${Package} ${Version} ${Architecture}\n", name).split()
        if len(out) == 3:
            package, version, arch = out
            query = f"{package}:{arch}"
            facts[name] = {"package": package, "version": version, "arch": arch,
                           "sha256": None, "source": "installed", "query": query}
    shown = run("apt-cache", "show", "--no-all-versions",
                *sorted(f"{f['query']}={f['version']}" for f in facts.values()))
    digests = {}
    package = version = arch = None
    for line in shown.splitlines() + [""]:
        key, _, value = line.partition(": ")
        if key == "Package":
            package = value
        elif key == "Version":
            version = value
        elif key == "Architecture":
            arch = value
        elif key == "SHA256":
            digests.setdefault((package, version, arch), value)
    suites = origins({(f["query"], f["version"]) for f in facts.values()})
    for f in facts.values():
        f["sha256"] = digests.get((f["package"], f["version"], f["arch"]))
        f["suites"] = suites[(f.pop("query"), f["version"])]
    return facts


def lists(folders):
    """Each suite's signed list: suite, codename, architectures, date."""
    found = set()
    for folder in folders:
        for release in glob.glob(os.path.join(folder, "*InRelease")):
            fields = {}
            with open(release, errors="replace") as f:
                for line in f:
                    if line.startswith("-----BEGIN PGP SIGNATURE"):
                        break
                    key, _, value = line.partition(":")
                    if key in ("Suite", "Codename", "Date") and key not in fields:
                        fields[key] = value.strip()
            arches = sorted({m.group(1) for p in glob.glob(release.replace("InRelease", "*_Packages*"))
                             for m in [re.search(r"binary-([a-z0-9]+)_Packages", p)] if m})
            found.add((fields.get("Suite", ""), fields.get("Codename", ""), fields.get("Date", ""),
                       " ".join(arches)))
    return [{"suite": s, "codename": c, "date": d, "architectures": a.split()}
            for s, c, d, a in sorted(found) if a]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--build", action="append", default=[])
    for option in ("--sysroots", "--commit", "--tarball", "--epoch"):
        parser.add_argument(option, required=True)
    parser.add_argument("--lists", action="append", default=[])
    parser.add_argument("--tool", action="append", default=[])
    args = parser.parse_args()

    sysroots = Sysroots(args.sysroots)
    used = {}  # path: why
    for pair in args.build:
        target, _, build = pair.partition("=")
        name = f"{target} ({os.path.basename(build)})"
        programs = build_programs(build)
        for key, path in programs.items():
            used.setdefault(path, set()).add(f"{name}: {key}")
        compiler = programs.get("CMAKE_CXX_COMPILER")
        if compiler:
            for path in driver_programs(compiler, compile_flags(build)):
                used.setdefault(path, set()).add(f"{name}: run by the compiler")
        for path, how in map_inputs(os.path.join(build, "shapecalc.map")).items():
            if os.path.realpath(path).startswith(os.path.realpath(build) + os.sep):
                continue  # the build's own objects
            used.setdefault(path, set()).add(f"{name}: {how}")
            # The C library and its start files of a target with a
            # sysroot: the verified sysroot's own, nothing else.
            if target in sysroots.targets and re.search(r"/(libc\.a|crt[1in]\.o|Scrt1\.o)$", path):
                owner = sysroots.find(path)
                if owner is None or owner["sysroot"] != target:
                    sys.exit(f"build-record: {target} linked {path}, which is not its sysroot's")
    for tool in args.tool:
        path = shutil.which(tool)
        if not path:
            sys.exit(f"build-record: no {tool} on the PATH")
        used.setdefault(path, set()).add(f"writes the archives: {tool}")

    packages = {}
    unowned = []
    rest = []
    for path, why in used.items():
        record = sysroots.find(path)
        if record:
            key = (record["package"], record["arch"], record["version"])
            packages.setdefault(key, dict(record, used=set()))["used"].update(why)
        else:
            rest.append(path)
    owners = dpkg_owners(rest)
    facts = package_facts(owners.values())
    for path in rest:
        owner = owners.get(path)
        if owner is None or owner not in facts:
            unowned.append(path)
            continue
        record = facts[owner]
        key = (record["package"], record["arch"], record["version"])
        packages.setdefault(key, dict(record, used=set()))["used"].update(used[path])
    if unowned:
        sys.exit("build-record: no Debian package installed these files: " + ", ".join(sorted(unowned)))
    # A version no Debian 12 list offers any more cannot be installed by
    # whoever rebuilds the set from this record.
    gone = [f"{p['package']} {p['version']}" for p in packages.values()
            if p["source"] == "installed" and not p["suites"]]
    if gone:
        sys.exit("build-record: installed here at a version no Debian 12 list offers, so that "
                 "nobody could rebuild the set with it: " + ", ".join(sorted(gone)) +
                 " (apt-get install --only-upgrade the package)")
    for record in sysroots.packages:  # every package a sysroot was made from
        key = (record["package"], record["arch"], record["version"])
        packages.setdefault(key, dict(record, used={"in a sysroot"}))

    with open(args.tarball, "rb") as f:
        tarball_sha = hashlib.sha256(f.read()).hexdigest()
    record = {
        "commit": args.commit,
        "source": {"name": os.path.basename(args.tarball), "sha256": tarball_sha},
        "source_date_epoch": int(args.epoch),
        "package_lists": lists(args.lists),
        "packages": [{k: v for k, v in dict(p, used=sorted(p["used"])).items() if k != "sysroot"}
                     for _, p in sorted(packages.items())],
    }
    with open(args.out, "w") as f:
        json.dump(record, f, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
