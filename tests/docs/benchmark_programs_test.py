#!/usr/bin/env python3
"""docs/benchmarks.md gives the command of each benchmark the tree has: every script in benchmarks/
and every program benchmarks/CMakeLists.txt makes, on a line of a command there, but for a program
that a script runs, which the guide names beside the script.
"""

import re
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]


def naming(name):
    return re.compile(rf"(?<![\w-]){re.escape(name)}(?![\w-])")


class BenchmarkPrograms(unittest.TestCase):
    def test_the_benchmarks_guide_gives_the_command_of_each(self):
        programs = re.findall(r"add_executable \((\w+)", (ROOT / "benchmarks/CMakeLists.txt").read_text())
        scripts = {script.name: script.read_text() for script in (ROOT / "benchmarks").glob("*.py")}
        self.assertTrue(programs and scripts)

        guide = (ROOT / "docs/benchmarks.md").read_text()
        commands = "\n".join(line for line in guide.splitlines() if line.startswith("    "))
        for name in [*scripts, *programs]:
            run_by_a_script = any(naming(name).search(text) for text in scripts.values())
            with self.subTest(benchmark=name):
                self.assertRegex(guide if run_by_a_script else commands, naming(name))


if __name__ == "__main__":
    unittest.main()
