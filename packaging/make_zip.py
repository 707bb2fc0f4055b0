#!/usr/bin/env python3
"""Writes a zip of a folder, the folder itself at the top, the same bytes from the same files.

Every entry has the given time, no owner, modes 644 and 755, and no extra field; entries are in
the order of their names. Archivers that take their times and owners from the disk (cmake -E tar,
for one) write the files' access and change times and their owners, which differ from tree to tree.

usage: make_zip.py FOLDER ZIP SOURCE_DATE_EPOCH
"""

import os
import sys
import time
import zipfile


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_zip.py FOLDER ZIP SOURCE_DATE_EPOCH")

    folder, output, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    stamp = time.gmtime(epoch)[:6]
    top = os.path.dirname(os.path.abspath(folder))
    entries = []

    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            entries.append(os.path.relpath(os.path.join(parent, name), top))

    entries.append(os.path.relpath(os.path.abspath(folder), top))

    with zipfile.ZipFile(output + ".partial", "w") as archive:
        for entry in sorted(entries):
            path = os.path.join(top, entry)
            is_folder = os.path.isdir(path)
            info = zipfile.ZipInfo(entry.replace(os.sep, "/") + ("/" if is_folder else ""), stamp)
            info.create_system = 3  # Unix, for the modes below
            info.external_attr = ((0o40755 if is_folder else 0o100644) << 16) | (0x10 if is_folder else 0)

            if is_folder:
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED

                with open(path, "rb") as source:
                    archive.writestr(info, source.read(), compresslevel=9)

    os.replace(output + ".partial", output)


if __name__ == "__main__":
    main()
