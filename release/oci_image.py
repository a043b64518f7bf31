#!/usr/bin/env python3
"""Writes the release's container image: an OCI image layout, as one tar.

    release/oci_image.py SET_DIR VERSION COMMIT EPOCH OUT.tar
    release/oci_image.py --platforms     each target and its platform, a line each
    release/oci_image.py --check SET_DIR VERSION IMAGE.tar
                                       reads the image back: each platform's
                                       program and SBOM are its archive's

SET_DIR holds the release's Linux archives (shapecalc-VERSION-linux-*.tar.gz)
and their SBOMs (the archive's name and .cdx.json). Each archive of a
platform below becomes an image of one layer, FROM scratch: the static
program as /usr/bin/shapecalc, the image's entry point, run as no one's
user and group (65534:65534: the program needs no privilege and no file),
and its README.md, LICENSE, copyright and third-party/ notices, and the
archive's SBOM (sbom.cdx.json), under /usr/share/doc/shapecalc/. One
image index lists them by platform, and the layout's index.json names that
index shapecalc:VERSION, so that skopeo takes the whole as one
multi-platform image (podman load takes the machine's own).

The annotations (on the index and on each manifest) and the labels (in
each image's configuration) say the version, the licence and the commit
(the summary from packaging/); the licence is the SPDX expression of what
the image holds: the program's own licence and those of each package
linked into it, from the SBOMs (the index's: of every image). There is no
source annotation: the OCI annotations want an address, and the project
has published none yet. The creation time is the commit's date (EPOCH). Every file is
dated EPOCH, owned by root, in a fixed order, and gzip records no name or
time: the digests depend on the archives and the commit alone.
"""

import datetime
import gzip
import hashlib
import io
import json
import os
import sys
import tarfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The platforms a container runtime exists for: the Debian 12 machines for
# which Debian 12 itself ships one (runc, the OCI runtime podman and docker
# use). Debian's architecture name, and the platform OCI gives it (Go's
# names). The release's other Linux machines (Debian's ports: riscv64,
# hppa, m68k, powerpc, ppc64, sparc64) have no runtime in Debian 12, so
# their programs are not in the image; .ci/packages checks this list
# against each machine's package lists.
PLATFORMS = {
    "amd64": ("amd64", None),
    "i386": ("386", None),
    "arm64": ("arm64", "v8"),
    "armhf": ("arm", "v7"),
    "armel": ("arm", "v5"),
    "mips64el": ("mips64le", None),
    "mipsel": ("mipsle", None),
    "ppc64el": ("ppc64le", None),
    "s390x": ("s390x", None),
}
INDEX = "application/vnd.oci.image.index.v1+json"
MANIFEST = "application/vnd.oci.image.manifest.v1+json"
CONFIG = "application/vnd.oci.image.config.v1+json"
LAYER = "application/vnd.oci.image.layer.v1.tar+gzip"


def canonical(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":")).encode()


class Layout:
    """The blobs of an image layout, by digest."""

    def __init__(self):
        self.blobs = {}

    def add(self, media_type, data, **extra):
        digest = "sha256:" + hashlib.sha256(data).hexdigest()
        self.blobs[digest] = data
        return {"mediaType": media_type, "digest": digest, "size": len(data), **extra}


def tar_bytes(entries, epoch):
    """A tar of (name, mode, bytes or None for a folder), in that order."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, mode, data in entries:
            info = tarfile.TarInfo(name)
            info.mtime, info.mode, info.uid, info.gid = epoch, mode, 0, 0
            info.uname = info.gname = ""
            if data is None:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    return out.getvalue()


def layer_entries(archive):
    """The image's files, from a release archive: program and documents,
    and the archive's SBOM."""
    files = []
    with open(archive + ".cdx.json", "rb") as f:
        files.append(("usr/share/doc/shapecalc/sbom.cdx.json", 0o644, f.read()))
    with tarfile.open(archive) as tar:
        for member in tar.getmembers():
            if not member.isfile():
                continue
            rel = member.name.split("/", 1)[1]
            data = tar.extractfile(member).read()
            if rel == "shapecalc":
                files.append(("usr/bin/shapecalc", 0o755, data))
            elif rel != "shapecalc.1":
                files.append((f"usr/share/doc/shapecalc/{rel}", 0o644, data))
            else:
                files.append(("usr/share/man/man1/shapecalc.1", 0o644, data))
    folders = set()
    for name, _, _ in files:
        parts = name.split("/")[:-1]
        folders.update("/".join(parts[:i]) for i in range(1, len(parts) + 1))
    entries = [(f + "/", 0o755, None) for f in folders] + files
    return sorted(entries, key=lambda e: e[0])


def licence_expression(expressions):
    """One SPDX expression for all of `expressions`, the first (the
    program's own) first, each term only once: a conjunction is taken
    term by term, anything with OR kept whole in parentheses."""
    seen = []
    for e in expressions:
        for term in ([e] if " OR " in e else e.split(" AND ")):
            if term not in seen:
                seen.append(term)
    seen = seen[:1] + sorted(seen[1:])
    return " AND ".join(f"({e})" if (" AND " in e or " OR " in e) and len(seen) > 1 else e
                        for e in seen)


def sbom_licences(path):
    """The licence expressions of an SBOM: its subject's, then each
    component's."""
    with open(path) as f:
        sbom = json.load(f)

    def of(item):
        return [entry.get("expression") or entry["license"]["id"]
                for entry in item.get("licenses", [])]
    found = of(sbom["metadata"]["component"])
    for component in sbom.get("components", []):
        found += of(component)
    if not found:
        sys.exit(f"oci_image: {path} names no licence")
    return found


def check(set_dir, version, image):
    """Fails unless every platform's image in IMAGE holds, byte for byte,
    the program of its archive and the archive's SBOM, and no other
    platform is in it. Read from the tar as written, not from memory."""
    with tarfile.open(image) as tar:
        def blob(digest):
            return tar.extractfile("blobs/sha256/" + digest.split(":")[1]).read()
        top = json.loads(tar.extractfile("index.json").read())["manifests"][0]
        index = json.loads(blob(top["digest"]))
        seen = []
        for entry in index["manifests"]:
            platform = entry["platform"]
            wanted = (platform["architecture"], platform.get("variant"))
            target = next((t for t, p in PLATFORMS.items() if p == wanted), None)
            if target is None:
                sys.exit(f"oci_image: the image holds a platform that is not to be in it: {platform}")
            seen.append(target)
            manifest = json.loads(blob(entry["digest"]))
            layer = tarfile.open(fileobj=io.BytesIO(gzip.decompress(blob(manifest["layers"][0]["digest"]))))
            archive = os.path.join(set_dir, f"shapecalc-{version}-linux-{target}.tar.gz")
            with tarfile.open(archive) as a:
                program = a.extractfile(f"shapecalc-{version}-linux-{target}/shapecalc").read()
            with open(archive + ".cdx.json", "rb") as f:
                sbom = f.read()
            if layer.extractfile("usr/bin/shapecalc").read() != program:
                sys.exit(f"oci_image: {target}'s image does not hold its archive's program")
            if layer.extractfile("usr/share/doc/shapecalc/sbom.cdx.json").read() != sbom:
                sys.exit(f"oci_image: {target}'s image does not hold its archive's SBOM")
        if sorted(seen) != sorted(PLATFORMS):
            sys.exit(f"oci_image: the image holds {sorted(seen)}, not {sorted(PLATFORMS)}")
    print(f"oci_image: {len(seen)} platforms, each its archive's program and SBOM")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--check":
        check(*sys.argv[2:])
        return
    if sys.argv[1:] == ["--platforms"]:
        for target, (architecture, variant) in PLATFORMS.items():
            print(target, architecture, variant or "-")
        return
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    set_dir, version, commit, epoch, out = sys.argv[1:]
    epoch = int(epoch)
    created = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    with open(os.path.join(TOP, "packaging/description")) as f:
        summary = f.readline().strip()
    annotations = {
        "org.opencontainers.image.created": created,
        "org.opencontainers.image.description": summary,
        "org.opencontainers.image.revision": commit,
        "org.opencontainers.image.title": "shapecalc",
        "org.opencontainers.image.version": version,
    }
    layout = Layout()
    manifests = []
    every_licence = []
    for target, (architecture, variant) in PLATFORMS.items():
        archive = os.path.join(set_dir, f"shapecalc-{version}-linux-{target}.tar.gz")
        for needed in (archive, archive + ".cdx.json"):
            if not os.path.exists(needed):
                sys.exit(f"oci_image: no {needed}")
        licences = sbom_licences(archive + ".cdx.json")
        every_licence += licences
        labels = {**annotations, "org.opencontainers.image.licenses": licence_expression(licences)}
        tar = tar_bytes(layer_entries(archive), epoch)
        layer = gzip.compress(tar, compresslevel=9, mtime=0)
        platform = {"architecture": architecture, "os": "linux"}
        if variant:
            platform["variant"] = variant
        config = {
            **platform,
            "created": created,
            "config": {"Entrypoint": ["/usr/bin/shapecalc"], "User": "65534:65534",
                       "Labels": labels},
            "rootfs": {"type": "layers", "diff_ids": ["sha256:" + hashlib.sha256(tar).hexdigest()]},
            "history": [{"created": created, "created_by": f"shapecalc-{version}-linux-{target}.tar.gz"}],
        }
        manifest = {
            "schemaVersion": 2,
            "mediaType": MANIFEST,
            "config": layout.add(CONFIG, canonical(config)),
            "layers": [layout.add(LAYER, layer)],
            "annotations": labels,
        }
        manifests.append(layout.add(MANIFEST, canonical(manifest), platform=platform))
    index = {"schemaVersion": 2, "mediaType": INDEX, "manifests": manifests,
             "annotations": {**annotations,
                             "org.opencontainers.image.licenses": licence_expression(every_licence)}}
    top = layout.add(INDEX, canonical(index),
                     annotations={"org.opencontainers.image.ref.name": f"shapecalc:{version}"})
    entries = [("blobs/", 0o755, None), ("blobs/sha256/", 0o755, None)]
    entries += [(f"blobs/sha256/{d.split(':')[1]}", 0o644, data)
                for d, data in sorted(layout.blobs.items())]
    entries += [("index.json", 0o644, canonical({"schemaVersion": 2, "mediaType": INDEX,
                                                   "manifests": [top]})),
                ("oci-layout", 0o644, canonical({"imageLayoutVersion": "1.0.0"}))]
    with open(out, "wb") as f:
        f.write(tar_bytes(entries, epoch))


if __name__ == "__main__":
    main()
