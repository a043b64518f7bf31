#!/usr/bin/env python3
"""Writes the licence notices of a built program into a release folder.

    tools/third_party.py LINK_MAP PROGRAM OUT_DIR

A program linked statically carries code of its toolchain's libraries: the
C library, GCC's or LLVM's runtime, MinGW-w64's. Which ones is read from
the linker itself: the program's link command (CMake's link.txt) is run
again with a link map, and every archive member and object file it took
from outside the build is traced to the Debian package that installed it.
OUT_DIR then gets:

    copyright                 what the folder holds and under which terms
    third-party/README        each library, its Debian binary and source
                              package with their versions, and the offer of
                              the corresponding source that the LGPL asks for
    third-party/<package>.copyright   the package's Debian copyright file
    third-party/licenses/<name>       every licence text those files cite

A package this script does not know stops it: a new library is a new
licence to read before anything is published.
"""

import os
import re
import shutil
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COMMON_LICENSES = "/usr/share/common-licenses"

# Debian binary packages (as patterns) of the libraries a program may take
# code from: what the library is, and its licence in short (the copyright
# file's own short name, in the form the copyright format uses).
GCC_RUNTIME = ("GCC's runtime libraries", "GPL-3+ with GCC-exception-3.1 exception")
KNOWN = [
    (r"libc6-dev(-.*-cross)?", "the GNU C Library (glibc)", "LGPL-2.1+"),
    (r"lib(gcc|stdc\+\+)-\d+-dev(-.*-cross)?", *GCC_RUNTIME),
    (r"(gcc|g\+\+)-mingw-w64-x86-64-(posix|win32)", *GCC_RUNTIME),
    (r"mingw-w64-x86-64-dev", "the MinGW-w64 runtime (C runtime, winpthreads)",
     "ZPL-2.1 and Expat and public-domain"),
    (r"wasi-libc", "wasi-libc (musl, cloudlibc)",
     "Apache-2.0-with-LLVM-exception and Expat and BSD-2-clause and CC0-1.0"),
    (r"lib(c\+\+|c\+\+abi|clang-rt)-\d+-dev-wasm32", "LLVM's runtime libraries",
     "Apache-2.0-with-LLVM-exception"),
]


def run(command, **kwargs):
    return subprocess.run(command, check=True, text=True,
                          stdout=subprocess.PIPE, **kwargs).stdout


def linked_files(map_path):
    """The files outside the build that the linker took code from."""
    with open(map_path, errors="replace") as f:
        text = f.read()
    files = set()
    # GNU ld: "Archive member included ..." lists "/path/libc.a(member.o)";
    # LOAD lines name whole object files. wasm-ld: "/path/libc.a(member.o):"
    # heads each input section.
    for m in re.finditer(r"(?:^|\s)(/[^\s()]+\.a)\([^)]*\)", text, re.M):
        files.add(m.group(1))
    for m in re.finditer(r"^LOAD (/\S+\.o)$", text, re.M):
        files.add(m.group(1))
    return sorted(os.path.realpath(f) for f in files)


def package_of(path):
    owner = run(["dpkg-query", "--search", path]).split(":", 1)[0]
    return owner.split(",")[0].strip()


def describe(package):
    for pattern, what, licence in KNOWN:
        if re.fullmatch(pattern, package):
            return what, licence
    sys.exit(f"{package}: a library this release has not seen; add it to "
             f"KNOWN in {os.path.relpath(__file__, TOP)} with its licence")


def upstream_stanzas():
    """packaging/copyright's header, its "Files: *" and Expat stanzas."""
    with open(os.path.join(TOP, "packaging/copyright")) as f:
        stanzas = f.read().strip().split("\n\n")
    keep = [stanzas[0]]
    keep += [s for s in stanzas if s.startswith("Files: *\n")]
    keep += [s for s in stanzas if s.startswith("License: Expat\n")]
    return keep


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    map_path, program, out = sys.argv[1:]
    third = os.path.join(out, "third-party")
    os.makedirs(os.path.join(third, "licenses"), exist_ok=True)

    packages = {}
    for path in linked_files(map_path):
        packages.setdefault(package_of(path), []).append(os.path.basename(path))
    cited = set()
    rows = []
    for package in sorted(packages):
        what, licence = describe(package)
        version, source, source_version = run(
            ["dpkg-query", "--show", "--showformat",
             "${Version}\t${source:Package}\t${source:Version}", package]).split("\t")
        notice = os.path.join("/usr/share/doc", package, "copyright")
        with open(notice, errors="replace") as f:
            text = f.read()
        with open(os.path.join(third, f"{package}.copyright"), "w") as f:
            f.write(text)
        cited.update(re.findall(re.escape(COMMON_LICENSES) + r"/([A-Za-z0-9][A-Za-z0-9.+-]*[A-Za-z0-9])", text))
        rows.append((what, licence, package, version, source, source_version,
                     sorted(set(packages[package]))))
    for name in sorted(cited):
        path = os.path.join(COMMON_LICENSES, name)
        if os.path.isfile(path):  # GPL and LGPL are links to the latest version
            real = os.path.realpath(path)
            shutil.copyfile(real, os.path.join(third, "licenses", os.path.basename(real)))

    header, files_all, expat = upstream_stanzas()
    names = sorted({n for r in rows for n in re.split(r" and ", r[1])})
    with open(os.path.join(out, "copyright"), "w") as f:
        f.write(f"{header}\n\n{files_all}\n\n")
        f.write(f"Files: {program}\n"
                "Copyright: 2026 The shapecalc developers, and the holders of the\n"
                " libraries linked into it, named in third-party/\n"
                f"License: {' and '.join(['Expat'] + [n for n in names if n != 'Expat'])}\n"
                "Comment: The program is shapecalc's code, linked statically with\n"
                f" {', '.join(sorted({r[0] for r in rows}))}.\n"
                " third-party/README names each with its terms and its source;\n"
                " third-party/ holds their copyright files and licence texts.\n\n")
        f.write(f"{expat}\n")
        for name in names:
            if name != "Expat":
                f.write(f"\nLicense: {name}\n"
                        " The terms of a library linked into the program: see\n"
                        " third-party/README, its copyright file in third-party/ and\n"
                        " the licence texts in third-party/licenses/.\n")

    with open(os.path.join(third, "README"), "w") as f:
        f.write(f"Libraries linked into {program}\n\n"
                f"{program} is linked statically: besides shapecalc's own code\n"
                "(Expat, see LICENSE) it holds code of these libraries, built by\n"
                "Debian and taken from the Debian packages named here:\n\n")
        for what, licence, package, version, source, source_version, libs in rows:
            f.write(f"- {what}: {licence}\n"
                    f"  from {', '.join(libs)} in the binary package {package} {version},\n"
                    f"  built from the Debian source package {source} {source_version};\n"
                    f"  its copyright file: {package}.copyright\n")
        f.write("\nThe licence texts those files cite are in licenses/.\n\n"
                "Corresponding source. The source of each library is its Debian\n"
                "source package at the version named above, as Debian publishes it\n"
                "in its archive and keeps it in its snapshot archive (for example\n"
                "`apt-get source glibc=VERSION` on a Debian system). shapecalc's own\n"
                "source is the release's shapecalc-<version>.tar.gz: build it with\n"
                "a modified library to relink the program. For at least three years\n"
                "from this release, the shapecalc developers will also give anyone\n"
                "who asks, at the address in ../copyright, the complete corresponding\n"
                "source of these libraries, on a medium customarily used for\n"
                "software interchange, for no more than the cost of sending it.\n")


if __name__ == "__main__":
    main()
