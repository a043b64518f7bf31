#!/usr/bin/env python3
"""Packs an npm package folder as `npm pack` lays it out, with bytes that
depend on the files alone: not on which Node or npm is installed, whose
zlib would otherwise decide the compressed bytes.

    npm_pack.py FOLDER > package.tar      (then gzip -9n)

The files are those package.json's "files" names (a name ending in / is
the folder's files, all of them) and package.json, README.md and LICENSE,
which npm always packs. Each is package/<name> in a ustar archive, in name
order, owned by 0:0 with no owner names, mode 0755 or 0644 by its execute
bit, dated 1985-10-26 08:15:00 UTC as npm dates them; no folder entries."""
import io
import json
import os
import sys
import tarfile

NPM_EPOCH = 499162500
ALWAYS = ("package.json", "README.md", "LICENSE")


def package_files(folder):
    with open(os.path.join(folder, "package.json")) as f:
        listed = json.load(f).get("files", [])
    names = set(ALWAYS)
    for entry in listed:
        path = os.path.join(folder, entry)
        if os.path.isdir(path):
            for root, _, files in os.walk(path):
                names.update(os.path.relpath(os.path.join(root, name), folder) for name in files)
        elif os.path.isfile(path):
            names.add(os.path.normpath(entry))
        else:
            sys.exit(f"npm_pack: package.json names {entry}, which {folder} does not hold")
    return sorted(name.replace(os.sep, "/") for name in names)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        for name in package_files(folder):
            path = os.path.join(folder, name)
            info = tarfile.TarInfo("package/" + name)
            info.size = os.path.getsize(path)
            info.mtime = NPM_EPOCH
            info.mode = 0o755 if os.access(path, os.X_OK) else 0o644
            with open(path, "rb") as f:
                tar.addfile(info, f)
    sys.stdout.buffer.write(out.getvalue())
    return 0


if __name__ == "__main__":
    sys.exit(main())
