#!/usr/bin/env python3
"""The binary-data generator on manifests that would make a wrong kit: each one the committed
manifest with one slot's line broken. The generator must stop with status 1 and say what is wrong,
writing nothing, since the renderer's General MIDI map and the processor's slots are made from
what it writes; the committed manifest itself must pass.
usage: manifest_errors_test.py GENERATOR
"""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

root = Path(__file__).resolve().parents[2]
manifest = (root / "resources" / "kit-manifest.txt").read_text()
generator = None

# name, a slot's line as committed, what it becomes, what the message says
cases = [
    ("a key that another slot lists", "1   crash.wav         crash        49  52 55 57",
     "1   crash.wav         crash        49  52 55 57 36", "key 36 is listed for slot 0 already"),
    ("a slot's own key listed twice", "6   ride.wav          ride         51  53 59",
     "6   ride.wav          ride         51  53 59 51", "key 51 is listed for slot 6 already"),
    ("a key past MIDI's range", "9   tom1.wav          tom1         48  50",
     "9   tom1.wav          tom1         48  128", "'128' is no MIDI key"),
    ("a key that is not a number", "9   tom1.wav          tom1         48  50",
     "9   tom1.wav          tom1         48  50x", "'50x' is no MIDI key"),
    ("a drum name that a string literal cannot hold", "7   share-drum.wav    snare        38  40",
     '7   share-drum.wav    sn"are       38  40', "'sn\"are' is no drum name"),
    ("a slot without a key", "11  clap.wav          clap         39",
     "11  clap.wav          clap", "no General MIDI key for slot 11"),
    ("a slot out of its place", "10  tom2.wav          tom2         45  47",
     "12  tom2.wav          tom2         45  47", "expected slot 10"),
    ("a slot fewer than the pitch classes", "11  clap.wav          clap         39\n",
     "", "11 slots, not one for each of the 12 pitch classes"),
]


def generate(manifest_text, folder):
    path = Path(folder) / "kit-manifest.txt"
    path.write_text(manifest_text)
    output = Path(folder) / "out"
    output.mkdir()
    result = subprocess.run([generator, str(path), str(root / "resources"), str(output)],
                            capture_output=True, text=True)
    return result, sorted(p.name for p in output.iterdir())


class ManifestErrors(unittest.TestCase):
    def test_the_committed_manifest_makes_the_kit(self):
        with tempfile.TemporaryDirectory() as folder:
            result, written = generate(manifest, folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("KitSlots.h", written)

    def test_broken_manifests_are_refused(self):
        for name, line, broken, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                self.assertIn(line, manifest, "the case's line is not the committed manifest's")
                result, written = generate(manifest.replace(line, broken), folder)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(written, [])


if __name__ == "__main__":
    generator = sys.argv.pop(1)
    unittest.main()
