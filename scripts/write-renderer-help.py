#!/usr/bin/env python3
"""Writes what the installed renderer's --help prints into docs/renderer.md, between the two
marker lines there, so that the guide lists the options in the words of the one description of
them, the renderer's own (tools/renderer/CommandLine.cpp), as the man page does.

usage: write-renderer-help.py [--check] RENDERER

RENDERER is the installed renderer, the build's tools/renderer/installed/quintarelo-render, whose
--plugin default is where hosts look (a build tree's renderer looks first for the tree's bundle).
With --check nothing is written: the exit status is 1, with what differs, where the guide's text is
not what the renderer prints.
"""

import argparse
import difflib
import subprocess
import sys
from pathlib import Path

GUIDE = Path(__file__).resolve().parents[1] / "docs" / "renderer.md"
BEGIN = "<!-- quintarelo-render --help, as scripts/write-renderer-help.py writes it: -->"
END = "<!-- the end of --help -->"


def guide_with(help_text, guide):
    """The guide's text with the block between the markers made of help_text."""
    before, begin, rest = guide.partition(BEGIN + "\n")
    old, end, after = rest.partition(END + "\n")
    if not begin or not end:
        sys.exit(f"{GUIDE}: no lines {BEGIN!r} and {END!r} to write --help between")
    block = "".join(f"    {line}".rstrip() + "\n" for line in help_text.splitlines())
    return before + begin + "\n" + block + "\n" + end + after


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true")
    parser.add_argument("renderer")
    args = parser.parse_args()

    help_text = subprocess.run([args.renderer, "--help"], check=True, stdout=subprocess.PIPE, text=True).stdout
    guide = GUIDE.read_text()
    written = guide_with(help_text, guide)

    if not args.check:
        GUIDE.write_text(written)
    elif written != guide:
        sys.stdout.writelines(difflib.unified_diff(guide.splitlines(True), written.splitlines(True), str(GUIDE), "--help"))
        sys.exit(f"{GUIDE.name} lists other options than {args.renderer} --help: run scripts/write-renderer-help.py {args.renderer}")


if __name__ == "__main__":
    main()
