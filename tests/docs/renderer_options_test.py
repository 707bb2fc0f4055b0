#!/usr/bin/env python3
"""The renderer's options are described in one place, its --help: the guide's copy of it is what
the installed renderer prints, the man page's synopsis, description and options are that text as
help2man laid it out, the man page's own text (packaging/quintarelo-render.h2m) describes no
option, and every option the README, the docs and the man page's examples give the renderer is
one that --help lists (in the renderer's guide, every option a span of code starts with too).

usage: renderer_options_test.py RENDERER MAN_PAGE
(the installed renderer, whose --help the man page is made of, and that man page)
"""

import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


def words(text):
    return " ".join(text.split())


def help_parts(help_text):
    """The usage lines, the description, each option's entry and the text after the options, each
    as one line."""
    head, _, options = help_text.partition("\nOptions:\n")
    lines = head.splitlines()
    usage = [line.removeprefix("Usage: ").removeprefix("   or: ") for line in lines if line.startswith(("Usage: ", "   or: "))]
    description = words(" ".join(line for line in lines if not line.startswith(("Usage: ", "   or: "))))
    entries, after = [], []
    for line in options.splitlines():
        if after or (line and not line.startswith(" ")):
            after.append(line)
        elif line.startswith("  ") and not line.startswith("   "):
            entries.append(line)
        elif line.strip():
            entries[-1] += " " + line
    return usage, description, [words(entry) for entry in entries], words(" ".join(after))


def man_sections(page):
    """The man page as man prints it, by section: each paragraph as its lines."""
    text = subprocess.run(["man", "--no-hyphenation", "--no-justification", "-l", page], check=True, stdout=subprocess.PIPE,
                          text=True, env={**os.environ, "MANWIDTH": "2000", "LC_ALL": "C"}).stdout
    sections, name = {}, None
    for line in text.splitlines()[1:]:
        if re.fullmatch(r"[A-Z][A-Z ]+", line):
            name = line
            sections[name] = [[]]
        elif name and not line.strip():
            sections[name].append([])
        elif name:
            sections[name][-1].append(line.strip())
    return {name: [paragraph for paragraph in paragraphs if paragraph] for name, paragraphs in sections.items()}


def h2m_sections():
    """The sections of the man page's own text, by name, each as its lines."""
    sections, name = {}, None
    for line in (ROOT / "packaging/quintarelo-render.h2m").read_text().splitlines():
        if match := re.fullmatch(r"\[[<=>]?([^\]]+)\]", line):
            name = match.group(1)
        elif name:
            sections.setdefault(name, []).append(line)
    return sections


def commands_of_the_renderer(text):
    """The part after the program's name of each line or backticked command that runs the renderer."""
    for line in text.splitlines():
        for command in re.split(r"`", line):
            if match := re.search(r"(?:^|[\s'\"/])quintarelo-render'?\s(.*)", command):
                yield re.split(r"\s[|>&;]", match.group(1))[0]


class RendererOptions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.renderer, cls.man_page = sys.argv[1], sys.argv[2]
        cls.help = subprocess.run([cls.renderer, "--help"], check=True, stdout=subprocess.PIPE, text=True).stdout
        cls.usage, cls.description, cls.entries, cls.after = help_parts(cls.help)
        cls.options = {option for entry in cls.entries for option in OPTION.findall(entry.split(" ")[0])}

    def test_help_lists_the_options_it_reads(self):
        # The parts the checks below compare, so that a change of layout fails here and not there.
        self.assertEqual(len(self.usage), 3)
        self.assertIn("--out-dir", self.options)
        self.assertIn("-h", self.options)
        self.assertTrue(self.after.startswith("An option's value"), self.after)

    def test_the_guide_holds_the_help_text(self):
        check = subprocess.run([sys.executable, str(ROOT / "scripts/write-renderer-help.py"), "--check", self.renderer],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(check.returncode, 0, check.stdout)

    def test_the_man_page_is_the_help_text_and_describes_no_option_of_its_own(self):
        sections = man_sections(self.man_page)
        self.assertEqual([words(line) for paragraph in sections["SYNOPSIS"] for line in paragraph], self.usage)
        self.assertEqual(words(" ".join(sections["DESCRIPTION"][0])), self.description)
        self.assertEqual([words(" ".join(paragraph)) for paragraph in sections["OPTIONS"]], self.entries + [self.after])

    def test_the_man_pages_own_text_names_options_in_its_examples_alone(self):
        for name, lines in h2m_sections().items():
            named = OPTION.findall(" ".join(lines).replace("\\-", "-"))
            with self.subTest(section=name):
                if name == "EXAMPLES":
                    self.assertEqual(sorted(set(named) - self.options), [], "options --help does not list")
                else:
                    self.assertEqual(named, [], "options are described in --help alone")

    def test_every_option_the_docs_give_the_renderer_is_one_it_has(self):
        for doc in [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]:
            text = doc.read_text()
            named = {option for command in commands_of_the_renderer(text) for option in OPTION.findall(command)}
            if doc.name == "renderer.md":
                # The guide's prose names the renderer's options alone at the start of a span.
                named |= set(re.findall(r"`(--[a-z][\w-]*)", text))
            with self.subTest(doc=doc.name):
                self.assertEqual(sorted(named - self.options), [], "options --help does not list")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
