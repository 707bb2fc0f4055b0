#!/usr/bin/env python3
"""docs/testing.md's table of the suites names every program and script the suites run: each
program and script that this tree's tests run, as ctest lists them, with the check programs they
hand to their scripts; each test program the tests' build files make, those of the other trees
included; and each test script in tests/, in the row of its folder. Every script the table names
is one of those.

usage: suites_table_test.py TESTS_TREE
"""

import json
import re
import subprocess
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]
SCRIPT = re.compile(r"\w+_test\.(?:sh|py)$|check_kit\.py$")


def table_rows():
    """The suites table's rows: the folder, and the names in backticks in the row."""
    text = (ROOT / "docs/testing.md").read_text()
    table = text[text.index("## The suites\n"):]
    rows = {}
    for line in table.splitlines()[4:]:
        if not line.startswith("|"):
            break
        folder, *rest = [cell.strip() for cell in line.strip().strip("|").split("|")]
        rows[folder.strip("`")] = set(re.findall(r"`([^`]+)`", " ".join(rest)))
    return rows


def run_by_ctest(tree):
    """The programs and scripts the tests of the tree run, by their names: a script's, where an
    interpreter runs it, and those of the tree's test programs its arguments name."""
    listed = json.loads(subprocess.run(["ctest", "--test-dir", str(tree), "--show-only=json-v1"], check=True,
                                       stdout=subprocess.PIPE, text=True).stdout)
    names = set()
    for test in listed["tests"]:
        command = [Path(part) for part in test.get("command", [])]
        run = command[1] if command[0].name.startswith(("bash", "python")) else command[0]
        names.add(run.name)
        names |= {part.name for part in command[1:] if part.is_relative_to(tree / "tests") and part.is_file()}
    return names


def built_by_the_test_build_files():
    """Every test program the build files under tests/ make."""
    names = set()
    for build_file in (ROOT / "tests").rglob("CMakeLists.txt"):
        text = build_file.read_text()
        names |= set(re.findall(r"add_executable \((quintarelo_\w+)", text))
        names |= set(re.findall(r"quintarelo_add_lv2_host_test \(\w+ \S+ (quintarelo_\w+)", text))
    return names


class SuitesTable(unittest.TestCase):
    rows = table_rows()
    named = set().union(*rows.values())

    def names_of_the_table(self, names):
        return sorted(name for name in names if not any(mention == name or mention.endswith("/" + name) for mention in self.named))

    def test_it_names_every_program_and_script_ctest_runs(self):
        self.assertEqual(self.names_of_the_table(run_by_ctest(Path(sys.argv[1]))), [], "run by ctest, not in the table")

    def test_it_names_every_test_program_of_every_tree(self):
        self.assertEqual(self.names_of_the_table(built_by_the_test_build_files()), [], "built for the tests, not in the table")

    def test_each_test_script_is_in_the_row_of_its_folder(self):
        for script in (ROOT / "tests").rglob("*"):
            if SCRIPT.search(script.name):
                relative = script.relative_to(ROOT)
                folder = "/".join(relative.parts[:2]) + "/"
                with self.subTest(script=str(relative)):
                    self.assertIn(folder, self.rows)
                    self.assertTrue({script.name, "/".join(relative.parts[2:])} & self.rows[folder],
                                    f"the row of {folder} does not name {relative}")

    def test_every_script_it_names_is_there(self):
        for folder, names in self.rows.items():
            for name in names:
                if SCRIPT.search(name):
                    with self.subTest(script=name):
                        self.assertTrue((ROOT / folder / name).is_file(), f"{folder}{name} is not in the tree")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
