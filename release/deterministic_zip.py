#!/usr/bin/env python3
"""Zips a folder with the same bytes from every build: entries in name
order, all dated by one time, with fixed modes and no extra fields.

    deterministic_zip.py EPOCH OUT.zip FOLDER"""
import os
import sys
import time
import zipfile


def main():
    epoch, out, folder = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    # A zip date has two-second steps and no zone: the UTC time, rounded.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    paths = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        paths += [os.path.join(root, f) for f in files]
    with zipfile.ZipFile(out, "w") as z:
        for path in sorted(paths):
            info = zipfile.ZipInfo(path.replace(os.sep, "/"), stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the mode below is read
            executable = os.access(path, os.X_OK)
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main())
