"""Read the kit's manifest, resources/kit-manifest.txt: its slots in order, each a file, a drum,
the General MIDI key it was recorded from and that key's kin."""

from collections import namedtuple
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
MANIFEST = REPO / "resources" / "kit-manifest.txt"

Slot = namedtuple("Slot", "slot file drum key kin")


def read_kit(path=MANIFEST):
    """The slots, in slot order; lines starting with '#' are comments."""
    slots = []
    for line in Path(path).read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        number, file, drum, key, *kin = line.split()
        if int(number) != len(slots):
            raise ValueError(f"{path}: slot {number} where slot {len(slots)} belongs")
        slots.append(Slot(int(number), file, drum, int(key), tuple(int(k) for k in kin)))
    return slots
