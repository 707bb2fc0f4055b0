#!/usr/bin/env python3
"""The kit's tables in the README and the renderer's guide against the kit's manifest, which the
build, the generator and the scripts read: the README's drum of each pitch class, and the
renderer's General MIDI keys of each drum and the keys that have none. Names are compared as
written for people, without case, spaces or hyphens ("hi-hat foot" is the manifest's
"hihat-foot").
"""

import re
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
root = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(root / "tools" / "samples"))
from kit_manifest import read_kit  # noqa: E402


def plain(name):
    return re.sub(r"[\s-]", "", name.lower())


def table_rows(text, header):
    """The cells of each row of the Markdown table whose first row starts with header."""
    lines = text.splitlines()
    start = next((i for i, line in enumerate(lines) if line.strip().startswith(header)), None)
    if start is None:
        raise AssertionError(f"no table starting {header!r}")
    rows = []
    for line in lines[start + 2:]:
        if not line.strip().startswith("|"):
            break
        rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
    return rows


def keys_of(cell):
    return tuple(int(key) for key in re.findall(r"\d+", cell))


def keys_without_a_drum(kit):
    """As the guide words them: the keys below the lowest, those between, and above the highest."""
    keys = {key for slot in kit for key in (slot.key, *slot.kin)}
    gaps = [str(key) for key in range(min(keys), max(keys)) if key not in keys]
    return ", ".join([f"{min(keys) - 1} and below", *gaps, f"{max(keys) + 1} and above"])


class KitTables(unittest.TestCase):
    kit = read_kit()

    def test_the_readme_names_the_drum_of_each_pitch_class_in_slot_order(self):
        rows = table_rows((root / "README.md").read_text(), "| note (mod 12) |")
        drums = next(row for row in rows if row[0] == "drum")[1:]
        self.assertEqual([plain(drum) for drum in drums], [plain(slot.drum) for slot in self.kit])

    def test_the_renderers_guide_lists_each_drums_general_midi_keys(self):
        guide = (root / "docs" / "renderer.md").read_text()
        rows = table_rows(guide, "| drum | the key recorded | and its kin |")
        self.assertEqual([(plain(drum), keys_of(key), keys_of(kin)) for drum, key, kin in rows],
                         [(plain(slot.drum), (slot.key,), slot.kin) for slot in self.kit])

        said = re.search(r"The rest of the map \(([^)]*)\) has no drum in the kit", " ".join(guide.split()))
        self.assertIsNotNone(said, "no sentence on the keys without a drum")
        self.assertEqual(said.group(1), keys_without_a_drum(self.kit))


if __name__ == "__main__":
    unittest.main()
