#!/usr/bin/env python3
"""quintarelo with an X display, as on a desktop or under the suite's virtual display: a render
connects to no display and starts no process, and leaves DISPLAY as it found it, set or not. The
plug-in's JUCE connects to the display DISPLAY names as its message thread starts, and forks
from that thread in answer to the display's events. strace -f records every connection and every
process of a fresh Python that renders; where strace cannot trace, the test is skipped."""

import os
import re
import socket
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

from support import DEMO

# The environment's DISPLAY as the C library has it, before and after the bundle is opened.
SCRIPT = textwrap.dedent(f"""
    import ctypes, quintarelo
    getenv = ctypes.CDLL(None).getenv
    getenv.restype = ctypes.c_char_p
    before = getenv(b"DISPLAY")
    quintarelo.render({str(DEMO)!r}, tail=0.0)
    quintarelo.render({str(DEMO)!r}, sample_rate=48000, tail=0.0)
    print(repr(before), repr(getenv(b"DISPLAY")))
    """)


def traced_render(environment):
    with tempfile.TemporaryDirectory() as folder:
        trace = Path(folder) / "trace.log"
        ran = subprocess.run(["strace", "-f", "-qq", "-e", "trace=connect,clone,clone3,fork,vfork", "-o", str(trace),
                              sys.executable, "-c", SCRIPT], capture_output=True, text=True, env=environment, timeout=60)
        return ran, trace.read_text().splitlines()


class RenderWithADisplay(unittest.TestCase):
    def assert_connects_nowhere_and_forks_nothing(self, lines):
        self.assertEqual([line for line in lines if "X11-unix" in line], [])
        calls = [line.split(None, 1)[1] for line in lines if len(line.split(None, 1)) == 2]
        processes = [call for call in calls if re.match(r"(clone|clone3|fork|vfork)\(", call) and "CLONE_THREAD" not in call]
        self.assertEqual(processes, [])

    def test_a_display_that_is_there_is_not_connected_to_and_stays_named(self):
        display = os.environ.get("DISPLAY", "")
        number = re.fullmatch(r":(\d+)(\.\d+)?", display)
        self.assertIsNotNone(number, f"the suite's display is {display!r}, not a local one")
        # The display answers: a connection to it would be made.
        with socket.socket(socket.AF_UNIX) as x_server:
            x_server.connect(f"/tmp/.X11-unix/X{number.group(1)}")

        ran, lines = traced_render(os.environ)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertEqual(ran.stdout.split(), [repr(display.encode())] * 2)
        self.assert_connects_nowhere_and_forks_nothing(lines)

    def test_without_display_none_is_set_and_none_tried(self):
        environment = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
        ran, lines = traced_render(environment)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertEqual(ran.stdout.split(), ["None", "None"])
        self.assert_connects_nowhere_and_forks_nothing(lines)


if __name__ == "__main__":
    refusal = subprocess.run(["strace", "-f", "-qq", "-o", os.devnull, "true"], capture_output=True, text=True)
    if refusal.returncode != 0 and "PTRACE" in refusal.stderr:
        print(f"SKIP: strace cannot trace a program here: {refusal.stderr.strip()}")
        sys.exit(77)
    unittest.main()
