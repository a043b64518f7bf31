#!/usr/bin/env python3
"""Writes the licence notices of a built program into a release folder,
and its software bill of materials.

    release/third_party.py LINK_MAP PROGRAM OUT_DIR [options]
      --sbom FILE            also write a CycloneDX 1.5 JSON SBOM to FILE
      --program-file PATH    the published program, for the SBOM's SHA-256
      --version VERSION      shapecalc's version, for the SBOM
      --epoch SECONDS        the SBOM's time (the commit's)
      --source-archive NAME  the release's archive of the C library's source
      --contact TEXT         who answers the written offer of source
                             (SECURITY.md's contact)

A program linked statically carries code of its toolchain's libraries: the
C library, GCC's or LLVM's runtime, MinGW-w64's. Which ones is read from
the linker itself: the map it wrote when it linked the program (the build
asks for one, shapecalc.map beside the program), and every archive member
and object file it took from outside the build is traced to the Debian
package it came from: one that dpkg installed, or one that release/sysroot
unpacked into a sysroot (its .shapecalc-sysroot names each package).

The facts (each library, its Debian binary package and version, the
source package and version it was built from, its licence, whether Debian
still ships security updates for it) are written twice: for people,

    copyright                 what the folder holds and under which terms
    third-party/README        each library, its packages and versions, its
                              security updates, and where its source is
    third-party/<package>.copyright   the package's Debian copyright file
    third-party/licenses/<name>       every licence text those files cite

and, with --sbom, for machines, as a CycloneDX SBOM.

A package this script does not know stops it: a new library is a new
licence to read before anything is published.
"""

import argparse
import datetime
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import textwrap
import urllib.parse
import uuid

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COMMON_LICENSES = "/usr/share/common-licenses"
SYSROOT_MARK = ".shapecalc-sysroot"

# Debian binary packages (as patterns) of the libraries a program may take
# code from: what the library is, its licence in short (the copyright
# file's own short name, in the form the copyright format uses) and as an
# SPDX expression, and, for a cross toolchain's package, the source
# package whose code it carries (the cross package's own source only
# repackages it: its version less the "crossN" suffix is that source's).
GCC_RUNTIME = ("GCC's runtime libraries", "GPL-3+ with GCC-exception-3.1 exception",
               "GPL-3.0-or-later WITH GCC-exception-3.1")
# glibc's terms are read from its copyright file (GLIBC below), so that
# the notices and the SBOM say what the file says.
KNOWN = [
    (r"libc6-dev", "the GNU C Library (glibc)", None, None, None),
    (r"libc6-dev-.*-cross", "the GNU C Library (glibc)", None, None, "glibc"),
    (r"lib(gcc|stdc\+\+)-(\d+)-dev", *GCC_RUNTIME, None),
    (r"lib(gcc|stdc\+\+)-(\d+)-dev-.*-cross", *GCC_RUNTIME, r"gcc-\2"),
    (r"(gcc|g\+\+)-mingw-w64-x86-64-(posix|win32)", *GCC_RUNTIME, None),
    (r"mingw-w64-x86-64-dev", "the MinGW-w64 runtime (C runtime, winpthreads)",
     "ZPL-2.1 and Expat and public-domain", "ZPL-2.1 AND MIT AND LicenseRef-public-domain", None),
    (r"wasi-libc", "wasi-libc (musl, cloudlibc)",
     "Apache-2.0-with-LLVM-exception and Expat and BSD-2-clause and CC0-1.0",
     "Apache-2.0 WITH LLVM-exception AND MIT AND BSD-2-Clause AND CC0-1.0", None),
    (r"lib(c\+\+|c\+\+abi|clang-rt)-\d+-dev-wasm32", "LLVM's runtime libraries",
     "Apache-2.0-with-LLVM-exception", "Apache-2.0 WITH LLVM-exception", None),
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


# The sections of glibc's Debian copyright file ("* " at the start of a
# line), each with its terms in short and as SPDX; None for a section of
# programs or tests, no code of which is in the library. A section not
# here stops the notices until it is read and added.
GLIBC = [
    (r"Most of the GNU C library ", "LGPL-2.1+", "LGPL-2.1-or-later"),
    (r"The utilities associated with GNU C library ", None, None),
    (r"All code incorporated from 4\.4 BSD ", "BSD-3-clause", "BSD-3-Clause"),
    (r"The DNS resolver code, taken from BIND ", "HPND-DEC", "HPND-DEC"),
    (r"The ISC portions ", "ISC", "ISC"),
    (r"The Sun RPC support ", "BSD-3-clause", "BSD-3-Clause"),
    (r"The following CMU license covers some of the support code for Mach", "CMU-Mach", "CMU-Mach"),
    (r"The file if_ppp\.h ", "BSD-3-clause", "BSD-3-Clause"),
    (r"The following license covers the files from Intel", "BSD-3-clause", "BSD-3-Clause"),
    (r"The files inet/getnameinfo\.c and sysdeps/posix/getaddrinfo\.c ", "Inner-Net-2.0", "Inner-Net-2.0"),
    (r"The file sunrpc/des_impl\.c ", "LGPL-2.1+", "LGPL-2.1-or-later"),
    (r"The libidn code ", "LGPL-2.1+", "LGPL-2.1-or-later"),
    (r"The following notice applies to portions of libidn/nfkc\.c", "LGPL-2.1+", "LGPL-2.1-or-later"),
    (r"The following applies to portions of libidn/punycode\.c", "RFC3492", "LicenseRef-RFC3492"),
    (r"The file inet/rcmd\.c ", "BSD-3-clause", "BSD-3-Clause"),
    (r"The posix/rxspencer tests ", None, None),
    (r"The file posix/PCRE\.tests ", None, None),
    (r"Files from Sun fdlibm ", "SunPro", "SunPro"),
    (r"Part of stdio-common/tst-printf\.c ", None, None),
    (r"Various long double libm functions ", "LGPL-2.1+", "LGPL-2.1-or-later"),
]


def glibc_terms(copyright_path):
    """(short, SPDX) of glibc's library code, from its copyright file."""
    with open(copyright_path, errors="replace") as f:
        headings = [line[2:] for line in f if line.startswith("* ")]
    short, spdx = [], []
    for heading in headings:
        for pattern, name, expression in GLIBC:
            if re.match(pattern, heading):
                if name and name not in short:
                    short.append(name)
                    spdx.append(expression)
                break
        else:
            sys.exit(f"{copyright_path}: a section this release has not read: {heading.strip()}; "
                     f"add it to GLIBC in {os.path.relpath(__file__, TOP)} with its terms")
    if not spdx:
        sys.exit(f"{copyright_path}: no section of glibc's terms found")
    return " and ".join(short), " AND ".join(spdx)


class Package:
    """A Debian binary package that code was taken from, and its facts."""

    def __init__(self, name, version, arch, source, source_version, copyright, security):
        self.name, self.version, self.arch = name, version, arch
        self.source, self.source_version = source, source_version
        self.copyright, self.security = copyright, security
        self.files = set()
        for pattern, what, licence, spdx, upstream in KNOWN:
            m = re.fullmatch(pattern, name)
            if m:
                self.what, self.licence, self.spdx = what, licence, spdx
                if licence is None:
                    self.licence, self.spdx = glibc_terms(copyright)
                if upstream:  # a cross toolchain's repackaging
                    self.source = m.expand(upstream)
                    self.source_version = re.sub(r"cross\d+$", "", version)
                    self.security = "cross"
                break
        else:
            sys.exit(f"{name}: a library this release has not seen; add it to "
                     f"KNOWN in {os.path.relpath(__file__, TOP)} with its licence")

    def lgpl(self):
        """Whether its terms include the LGPL, whose written offer of source
        and security updates the notices give: the C library's."""
        return "LGPL-2.1+" in self.licence.split(" and ")

    def purl(self):
        upstream = self.source if self.source_version == self.version else f"{self.source}@{self.source_version}"
        return debian_purl(self.name, self.version, self.arch, upstream)


def debian_purl(name, version, arch, upstream=None):
    """A Debian package's URL as scanners match it: the binary package, and
    its source package in upstream= (with its version where that differs),
    qualifiers in order."""
    purl = f"pkg:deb/debian/{name}@{urllib.parse.quote(version, safe='')}?arch={arch}&distro=debian-12"
    return purl + (f"&upstream={urllib.parse.quote(upstream, safe='')}" if upstream else "")


def sysroot_of(path):
    d = os.path.dirname(path)
    while d != "/":
        if os.path.isfile(os.path.join(d, SYSROOT_MARK)):
            return d
        d = os.path.dirname(d)
    return None


def package_of(path, known):
    """The package a linked file came from, made once per package."""
    root = sysroot_of(path)
    if root:
        rel = "/" + os.path.relpath(path, root)
        with open(os.path.join(root, SYSROOT_MARK)) as f:
            for line in f:
                name, version, source, source_version, arch, security = line.split()
                with open(os.path.join(root, ".files", name)) as files:
                    if rel in (p.strip() for p in files):
                        key = (root, name)
                        if key not in known:
                            known[key] = Package(name, version, arch, source, source_version,
                                                 os.path.join(root, "usr/share/doc", name, "copyright"),
                                                 security)
                        return known[key]
        sys.exit(f"{path}: in the sysroot {root}, but no package there holds it")
    name = run(["dpkg-query", "--search", path]).split(":", 1)[0].split(",")[0].strip()
    if name not in known:
        version, arch, source, source_version = run(
            ["dpkg-query", "--show", "--showformat",
             "${Version}\t${Architecture}\t${source:Package}\t${source:Version}", name]).split("\t")
        known[name] = Package(name, version, arch, source, source_version,
                              os.path.join("/usr/share/doc", name, "copyright"), "host")
    return known[name]


def upstream_stanzas():
    """packaging/copyright's header, its "Files: *" and Expat stanzas."""
    with open(os.path.join(TOP, "packaging/copyright")) as f:
        stanzas = f.read().strip().split("\n\n")
    keep = [stanzas[0]]
    keep += [s for s in stanzas if s.startswith("Files: *\n")]
    keep += [s for s in stanzas if s.startswith("License: Expat\n")]
    return keep


def updates(p):
    """What the package's security updates are, in words; None if not the C library."""
    if not p.lgpl():
        return None
    if p.security == "yes":
        return ("Debian 12 publishes this library's security updates for this\n"
                "  machine; they reach this program with a shapecalc rebuild release")
    if p.security == "no":
        return (f"Debian 12's security support no longer covers {p.arch}: this\n"
                "  library gets no security updates")
    if p.security == "host":
        return ("the build machine's own C library: a newer one reaches this\n"
                "  program only when it is rebuilt")
    return (f"the cross toolchain's own C library, glibc {p.source_version}: no\n"
            "  security updates reach it (no newer one can be had for this machine)")


def write_notices(out, program, packages, args):
    third = os.path.join(out, "third-party")
    os.makedirs(os.path.join(third, "licenses"), exist_ok=True)
    cited = set()
    for p in packages:
        with open(p.copyright, errors="replace") as f:
            text = f.read()
        with open(os.path.join(third, f"{p.name}.copyright"), "w") as f:
            f.write(text)
        cited.update(re.findall(re.escape(COMMON_LICENSES) + r"/([A-Za-z0-9][A-Za-z0-9.+-]*[A-Za-z0-9])", text))
    for name in sorted(cited):
        path = os.path.join(COMMON_LICENSES, name)
        if os.path.isfile(path):  # GPL and LGPL are links to the latest version
            real = os.path.realpath(path)
            shutil.copyfile(real, os.path.join(third, "licenses", os.path.basename(real)))

    header, files_all, expat = upstream_stanzas()
    names = sorted({n for p in packages for n in re.split(r" and ", p.licence)})
    with open(os.path.join(out, "copyright"), "w") as f:
        f.write(f"{header}\n\n{files_all}\n\n")
        f.write(f"Files: {program}\n"
                "Copyright: 2026 The shapecalc developers, and the holders of the\n"
                " libraries linked into it, named in third-party/\n"
                f"License: {' and '.join(['Expat'] + [n for n in names if n != 'Expat'])}\n"
                "Comment: The program is shapecalc's code, linked statically with\n"
                f" {', '.join(sorted({p.what for p in packages}))}.\n"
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
        for p in packages:
            f.write(f"- {p.what}: {p.licence}\n"
                    f"  from {', '.join(sorted(p.files))} in the binary package {p.name} {p.version}\n"
                    f"  ({p.arch}), built from the Debian source package {p.source} {p.source_version};\n"
                    f"  its copyright file: {p.name}.copyright\n")
            if updates(p):
                f.write(f"  Security updates: {updates(p)}.\n")
        f.write("\nThe licence texts those files cite are in licenses/.\n")
        lgpl = [p for p in packages if p.lgpl()]
        if lgpl:
            tarball = f"shapecalc-{args.version}.tar.gz" if args.version else "source tarball"
            text = ("Corresponding source. shapecalc's own source is the release's "
                    f"{tarball}: build it with a modified library to relink the program.")
            for p in lgpl:
                if p.security in ("yes", "no") and args.source_archive:
                    text += (f" The source of {p.source} {p.source_version} is in "
                             f"{args.source_archive}, beside this archive in the release: "
                             f"Debian's glibc-source_{p.source_version}_all.deb, which holds "
                             "the upstream tarball and Debian's changes in /usr/src/glibc/ "
                             "(unpack it with dpkg -x, or with ar x and tar).")
                else:
                    text += (f" The source of {p.source} {p.source_version} is Debian's "
                             f"source package {p.source}, version {p.source_version}, which "
                             "Debian keeps in its snapshot archive.")
            if args.contact:
                text += (" For at least three years from this release, the shapecalc "
                         "developers will also give anyone who asks the complete corresponding "
                         "source of these libraries, on a medium customarily used for software "
                         f"interchange, for no more than the cost of sending it. Ask {args.contact}.")
            else:
                # An unsigned set: no contact is published, so no offer
                # that nobody could take up.
                text += (" shapecalc has published no contact yet, so this set makes no "
                         "written offer of source: the source is where this notice says, "
                         "in the release or in Debian's archives.")
            # No break inside a file's name.
            text = textwrap.fill(text, 70, break_on_hyphens=False, break_long_words=False)
            f.write(f"\n{text}\n")


def write_sbom(path, program, packages, args):
    with open(args.program_file, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    created = datetime.datetime.fromtimestamp(int(args.epoch), datetime.timezone.utc)
    licence = run([os.path.join(TOP, "tools/package-licence")]).strip()
    deliverable = os.path.basename(path).removesuffix(".cdx.json")
    components = []
    for p in packages:
        properties = [
            {"name": "debian:source", "value": p.source},
            {"name": "debian:source-version", "value": p.source_version},
            {"name": "shapecalc:linked-from", "value": ", ".join(sorted(p.files))},
        ]
        if updates(p):
            properties.append({"name": "shapecalc:security-updates",
                               "value": {"yes": "yes", "no": "no"}.get(p.security, "no")})
        components.append({
            "type": "library",
            "bom-ref": p.purl(),
            "name": p.name,
            "version": p.version,
            "description": p.what,
            "licenses": [{"expression": p.spdx}],
            "supplier": {"name": "Debian"},
            "purl": p.purl(),
            "properties": properties,
        })
    bom = {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": "urn:uuid:" + str(uuid.uuid5(uuid.NAMESPACE_URL, f"shapecalc:{deliverable}:{digest}")),
        "version": 1,
        "metadata": {
            "timestamp": created.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "component": {
                "type": "application",
                "bom-ref": "shapecalc",
                "name": "shapecalc",
                "version": args.version,
                "description": f"{program} in {deliverable}",
                "licenses": [{"license": {"id": licence}}],
                "hashes": [{"alg": "SHA-256", "content": digest}],
                "purl": f"pkg:generic/shapecalc@{args.version}",
            },
        },
        "components": components,
        "dependencies": [{"ref": "shapecalc", "dependsOn": [c["bom-ref"] for c in components]}]
        + [{"ref": c["bom-ref"]} for c in components],
    }
    with open(path, "w") as f:
        json.dump(bom, f, indent=2, sort_keys=True)
        f.write("\n")


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("map_path")
    parser.add_argument("program")
    parser.add_argument("out")
    for option in ("sbom", "program-file", "version", "epoch", "source-archive", "contact"):
        parser.add_argument(f"--{option}")
    args = parser.parse_args()
    if args.sbom and not (args.program_file and args.version and args.epoch):
        sys.exit("--sbom needs --program-file, --version and --epoch")

    known = {}
    for path in linked_files(args.map_path):
        package_of(path, known).files.add(os.path.basename(path))
    packages = sorted(known.values(), key=lambda p: p.name)
    write_notices(args.out, args.program, packages, args)
    if args.sbom:
        write_sbom(args.sbom, args.program, packages, args)


if __name__ == "__main__":
    main()
