#!/usr/bin/env python3
"""Every path the README and the docs name is there: a file of the source tree; in a build tree, a
file this tests tree holds (another preset's tree has the same layout), and in build/release only
what the main command builds; in a home folder, what the main command installs there
(scripts/install-in-home.sh, run here into a home of the test's own); under /usr, what the package
installs (the tree's install rules, which CPack packages, run here into a folder of the test's own).
Paths that another command writes, and the system's own, are listed below with what makes them.

usage: named_paths_test.py TESTS_TREE VST3_BUNDLE LV2_BUNDLE RENDERER MAN_PAGE
(the last four as the main command hands them to scripts/install-in-home.sh)
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]
DOCS = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]

# Neither built nor installed by the project: the path, and what makes it.
MADE_ELSEWHERE = {
    "build/release/quintarelo_1.0.0_amd64.deb": "scripts/package.sh",
    "build/release/python3-quintarelo_1.0.0_amd64.deb": "scripts/package.sh",
    "build/arm64/quintarelo_1.0.0_arm64.deb": "scripts/package.sh --arch arm64",
    "build/windows/Quintarelo-1.0.0-windows-x64.zip": "scripts/package.sh --arch windows",
    "build/fuzz/corpus": "scripts/fuzz.sh",
    "build/fuzz/midi-corpus": "scripts/fuzz.sh",
    "build/fuzz/crashes/": "scripts/fuzz.sh",
    "build/fuzz/crashes/crash-…": "scripts/fuzz.sh",
    "build/fuzz/processor-fuzz.log": "scripts/fuzz.sh",
    "build/fuzz/midi_reader-fuzz.log": "scripts/fuzz.sh",
    "build/fuzz/tests/fuzz/quintarelo_processor_fuzzer": "the fuzz preset's build",
    "build/fuzz/tests/fuzz/quintarelo_fuzz_seed_writer": "the fuzz preset's build",
    "build/fuzz/tests/fuzz/quintarelo_midi_fuzz_seed_writer": "the fuzz preset's build",
    "build/tests/test-artefacts/": "the editor tests",
    "build/render-baseline/": "benchmarks/render_benchmark.py",
    "build/fuzz-benchmark/COMMIT": "benchmarks/fuzz_benchmark.py",
    "build/debian-roots": "scripts/debian-roots-test.sh",
    "build/juce-7.0.5": "scripts/fetch-juce.sh",
    "build/dense.mid": "tools/demo/write_grooves.py, in the command beside it",
    "build/": "any build",
    "~/.cache/quintarelo": "scripts/debian-roots-test.sh",
    "~/.cache/quintarelo/debian-roots": "scripts/debian-roots-test.sh",
    "~/.profile": "Debian, for each user",
    "/usr/bin/time": "Debian's time package",
    "/usr/bin/python3": "Debian's python3 package, the Python the module is built for",
}

# A path as the docs write them: in backticks, in commands and in prose.
PATH = re.compile(r"(?<![\w/.~$-])((?:\./)?build/[^\s`'\")\],;:]*|~/[^\s`'\")\],;:]*|/usr/[^\s`'\")\],;:]*)")
SOURCE_PATH = re.compile(r"(?<![\w/.~$-])((?:\.ci|benchmarks|cmake|docs|juce-fixes|packaging|plugin|resources|scripts|tests|tools)/"
                         r"[\w.*/-]*)")


def named(pattern):
    """Each path the docs name, with the first file that names it."""
    paths = {}
    for doc in DOCS:
        for path in pattern.findall(doc.read_text()):
            paths.setdefault(path.rstrip(".").removeprefix("./"), doc.relative_to(ROOT))
    return paths


def presets():
    """The folders of the build trees the presets make, by the presets' names."""
    configured = json.loads((ROOT / "CMakePresets.json").read_text())["configurePresets"]
    return {preset["name"] for preset in configured if not preset.get("hidden")}


class NamedPaths(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tree = Path(sys.argv[1])
        cls.home_install = sys.argv[2:6]
        cls.scratch = tempfile.TemporaryDirectory(prefix="quintarelo-docs-paths-")
        scratch = Path(cls.scratch.name)

        cls.home = scratch / "home"
        cls.home.mkdir()
        subprocess.run(["bash", str(ROOT / "scripts/install-in-home.sh"), *cls.home_install], check=True,
                       stdout=subprocess.DEVNULL, env={**os.environ, "HOME": str(cls.home)})

        cls.package = scratch / "package"
        subprocess.run(["cmake", "--install", str(cls.tree), "--prefix", "/usr"], check=True, stdout=subprocess.DEVNULL,
                       env={**os.environ, "DESTDIR": str(cls.package)})
        cls.paths = named(PATH)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def unwritten(self, prefix):
        return {path: doc for path, doc in self.paths.items() if path.startswith(prefix) and path not in MADE_ELSEWHERE}

    def test_the_source_files_named_are_in_the_tree(self):
        for path, doc in named(SOURCE_PATH).items():
            with self.subTest(path=path):
                self.assertTrue(list(ROOT.glob(path)), f"{doc} names {path}, which the source tree lacks")

    def test_what_the_home_folder_gets_is_what_the_main_command_installs(self):
        for path, doc in self.unwritten("~/").items():
            with self.subTest(path=path):
                self.assertTrue((self.home / path[2:]).exists(), f"{doc} names {path}, which scripts/install-in-home.sh does not install")

    def test_what_is_named_under_usr_is_what_the_package_installs(self):
        for path, doc in self.unwritten("/usr/").items():
            with self.subTest(path=path):
                self.assertTrue((self.package / path[1:]).exists(), f"{doc} names {path}, which the package does not install")

    def test_a_build_trees_files_are_those_this_tree_builds(self):
        trees = presets()
        for path, doc in self.unwritten("build/").items():
            tree, _, inside = path.removeprefix("build/").partition("/")
            with self.subTest(path=path):
                self.assertIn(tree, trees, f"{doc} names {path}, a build folder that no preset makes")
                self.assertTrue(not inside or (self.tree / inside).exists(), f"{doc} names {path}, which a build tree lacks")

    def test_the_release_tree_holds_only_what_the_main_command_builds(self):
        built = [Path(product).relative_to(self.tree) for product in self.home_install]
        for path, doc in self.unwritten("build/release/").items():
            inside = Path(path.removeprefix("build/release/"))
            with self.subTest(path=path):
                self.assertTrue(any(inside == product or product in inside.parents for product in built),
                                f"{doc} names {path}, which bash scripts/build-and-install.sh does not build")

    def test_every_path_listed_as_made_elsewhere_is_still_named(self):
        self.assertEqual(sorted(set(MADE_ELSEWHERE) - set(self.paths)), [], "listed here, named in no doc")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
