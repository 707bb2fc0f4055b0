#!/usr/bin/env python3
"""scripts/without-leftovers.py on commands that leave processes running and commands that do not.

The commands leave them as tests do: in the background, in a session of its own, with children of
their own. Where the leftovers take more than a fork to be in place, or the case signals the
script, the command waits on the FIFO $READY until they are. This test is a child subreaper too:
whatever the script lets escape comes here, fails the case and is killed.
"""

import importlib.util
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

root = Path(__file__).resolve().parents[2]
script = root / "scripts" / "without-leftovers.py"
# The script's functions, loaded as a module without running its main.
found = importlib.util.spec_from_file_location("without_leftovers", script)
without_leftovers = importlib.util.module_from_spec(found)
found.loader.exec_module(without_leftovers)

# name, command, signals to send the script once the command is up, exit status, how many
# processes it leaves, what their command lines hold: each line one of these, and each of these in
# a line
cases = [
    ("a command that leaves nothing passes", ["true"], [], 0, 0, []),
    ("a failure passes through", ["sh", "-c", "exit 3"], [], 3, 0, []),
    ("an end by a signal reads as a shell gives it", ["sh", "-c", "kill -TERM $$"], [], 128 + signal.SIGTERM, 0, []),
    ("a program that cannot start", ["/nonexistent/program"], [], 127, 0, []),
    ("a sleep left behind fails the run", ["sh", "-c", "sleep 314159 &"], [], 1, 1, ["sleep 314159"]),
    ("a failing command keeps its status and still names what it left",
     ["sh", "-c", "sleep 314159 & exit 5"], [], 5, 1, ["sleep 314159"]),
    ("a daemon in a session of its own, its parent gone",
     ["sh", "-c", '(setsid sh -c \'echo > "$READY"; exec sleep 314159\' &); read _ < "$READY"'], [], 1, 1, ["sleep 314159"]),
    ("a leftover's children are named and killed with it",
     ["sh", "-c", 'sh -c \'sleep 314159 & sleep 271828 & echo > "$READY"; wait\' & read _ < "$READY"'], [],
     1, 3, ["sleep 314159", "sleep 271828"]),
    # The orphan holds the substitution's pipe until it ends, so it has at least begun to exit,
    # unreaped, first; it may close the pipe a while before it is a zombie.
    ("an orphan that ended before the command is no leftover", ["sh", "-c", 'ended=$( (sleep 0 &) )'], [], 0, 0, []),
    # Each of them execs a shell that does the same, without end: a read of its command line finds
    # it in the middle of an exec as often as one time in five.
    ("leftovers caught in the middle of an exec are named by their command lines",
     ["sh", "-c", 'for i in $(seq 16); do sh -c "$0" "$0" & done', 'exec sh -c "$0" "$0"'], [], 1, 16, ['exec sh -c "$0" "$0"']),
    # A terminal's interrupt reaches the script as well as its command, which decides what to do
    # about it; here the command goes on until the request to stop.
    ("an interrupt leaves the clearing up to the script, and a request to stop is passed on",
     ["sh", "-c", 'sleep 314159 & echo > "$READY"; wait'], [signal.SIGINT, signal.SIGTERM], 128 + signal.SIGTERM, 1, ["sleep 314159"]),
    ("the command handles interrupts as the script was given to",
     [sys.executable, "-c", "import signal, sys; sys.exit(signal.getsignal(signal.SIGINT) == signal.SIG_IGN)"], [],
     int(signal.getsignal(signal.SIGINT) == signal.SIG_IGN), 0, []),
]


class WithoutLeftovers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        without_leftovers.become_subreaper()

    def run_script(self, command_line, environment, signals=()):
        """The exit status, stdout and stderr of the command line, which gets the signals once its
        command has written to $READY. Files, not pipes, take the output: an escaped process would
        hold a pipe open, and this test would wait for it."""
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            running = subprocess.Popen(command_line, env=environment, stdout=out, stderr=err)

            if signals:
                with open(environment["READY"]) as fifo:
                    fifo.read()

            for number in signals:
                running.send_signal(number)

            returncode = running.wait()
            out.seek(0)
            err.seek(0)
            return returncode, out.read(), err.read()

    def count_escaped(self):
        """Names and kills what is still running below this test, as the script does."""
        return without_leftovers.end_leftovers(["the script"])

    def test_commands(self):
        for name, command, signals, status, leftovers, names in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                ready = os.path.join(folder, "ready")
                os.mkfifo(ready)

                returncode, _, stderr = self.run_script([sys.executable, str(script), *command], dict(os.environ, READY=ready), signals)
                escaped = self.count_escaped()

                self.assertEqual(escaped, 0, "still running after the script ended")
                self.assertEqual(returncode, status, stderr)
                named = re.findall(r"^    pid [0-9]+: (.*)$", stderr, re.MULTILINE)
                self.assertEqual(len(named), leftovers, stderr)

                for part in names:
                    self.assertTrue(any(part in line for line in named), f"{part} not named in:\n{stderr}")

                for line in named:
                    self.assertTrue(any(part in line for part in names), f"{line} names none of {names}")

    def test_the_display_of_with_display_is_no_leftover(self):
        # As the test command nests them: the script inside, the display server outside. The
        # command prints the server's pid from its lock file.
        environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        returncode, server, stderr = self.run_script(
            [str(root / "scripts" / "with-display.sh"), sys.executable, str(script), "sh", "-c", 'cat "/tmp/.X${DISPLAY#:}-lock"'],
            environment)

        self.assertEqual(returncode, 0, stderr)
        self.assertNotIn("still running", stderr)

        # xvfb-run stops its server without waiting for it, so it ends here.
        os.waitpid(int(server), 0)


if __name__ == "__main__":
    unittest.main()
