#!/usr/bin/env python3
"""scripts/check-format.sh on small trees that are not git clones, as an exported tree is, or a
clone where git is not installed: it still finds their C++ files, passes over the build folders,
and fails on a file laid out badly or on a tree with no C++ file at all.
"""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

root = Path(__file__).resolve().parents[2]

laid_out = "int answer()\n{\n    return 42;\n}\n"
badly_laid_out = "int answer()\n{\nreturn 42;\n}\n"

# name, the tree's C++ files and their text, exit status, what the output holds
cases = [
    ("a tree laid out well passes and counts its files",
     {"plugin/A.cpp": laid_out, "tests/A.h": laid_out}, 0, "Formatting: 2 C++ files"),
    ("a file laid out badly fails, named", {"plugin/A.cpp": laid_out, "tools/B.cpp": badly_laid_out}, 1, "tools/B.cpp"),
    ("the build folders are not the project's",
     {"plugin/A.cpp": laid_out, "build/tests/Generated.cpp": badly_laid_out, "build-arm64/B.h": badly_laid_out},
     0, "Formatting: 1 C++ files"),
    ("a tree without C++ files fails", {}, 1, "found no C++ files"),
]


class CheckFormatOutsideGit(unittest.TestCase):
    def test_trees(self):
        for name, files, status, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                tree = Path(folder) / "tree"
                (tree / "scripts").mkdir(parents=True)
                shutil.copy(root / "scripts" / "check-format.sh", tree / "scripts")
                shutil.copy(root / ".clang-format", tree)

                for path, text in files.items():
                    (tree / path).parent.mkdir(parents=True, exist_ok=True)
                    (tree / path).write_text(text)

                # Standard input closed: clang-format handed no file would read it instead.
                run = subprocess.run(["bash", str(tree / "scripts" / "check-format.sh")], stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, env={"PATH": "/usr/bin:/bin", "GIT_CEILING_DIRECTORIES": folder})

                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertIn(expected, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
