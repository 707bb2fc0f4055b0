#!/usr/bin/env python3
"""The package's own texts, its changelog's entry and its description, name what it installs: each
bundle, the renderer with each audio format its --help offers, the renderer's man page and the
Slurm job script, as the tree's install rules, which CPack packages, put them into a folder of the
test's own.

usage: package_texts_test.py TESTS_TREE RENDERER
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]

# What the package installs, and the words that name it.
PARTS = [
    ("lib/vst3/*.vst3", "VST 3"),
    ("lib/lv2/*.lv2", "LV2"),
    ("bin/quintarelo-render", "quintarelo-render"),
    ("share/man/man1/quintarelo-render.1.gz", "man page"),
    ("share/quintarelo/*.sbatch", "Slurm"),
]


def changelog_entry():
    """The latest entry's text, without its heading and its trailer."""
    entry = (ROOT / "packaging/changelog").read_text().split("\n -- ")[0]
    return " ".join(entry.splitlines()[1:])


class PackageTexts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory(prefix="quintarelo-package-texts-") as staged:
            subprocess.run(["cmake", "--install", sys.argv[1], "--prefix", "/usr"], check=True, stdout=subprocess.DEVNULL,
                           env={**os.environ, "DESTDIR": staged})
            usr = Path(staged) / "usr"
            cls.installed = [words for pattern, words in PARTS if list(usr.glob(pattern))]
        help_text = subprocess.run([sys.argv[2], "--help"], check=True, stdout=subprocess.PIPE, text=True).stdout
        formats = re.search(r"--format (\S+)", help_text).group(1).split("|")
        cls.formats = [audio_format.upper() for audio_format in formats]

    def test_the_install_rules_install_each_part(self):
        self.assertEqual(self.installed, [words for _, words in PARTS])

    def test_each_text_names_each_part_and_each_audio_format(self):
        texts = {"changelog": changelog_entry(), "description": (ROOT / "packaging/description").read_text()}
        for name, text in texts.items():
            text = " ".join(text.split())
            for words in self.installed + self.formats:
                with self.subTest(text=name, part=words):
                    self.assertIn(words, text)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
