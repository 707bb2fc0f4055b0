#!/usr/bin/env python3
"""Runs a command and fails when anything it started is still running after it ends.

usage: without-leftovers.py COMMAND [ARGUMENT...]

This process is made a child subreaper, so every process below the command that loses its parent,
a daemon in a session of its own included, is handed to it rather than to init. When the command
ends, each such process still running is named on stderr with its pid and command line and
killed, and so are its own children in turn. The exit status is the command's (128 + the signal
when a signal ended it, 127 when it could not start, as a shell gives them); when the command
succeeded but left something running, 1.

Run it inside scripts/with-display.sh, not around it: the display server that script starts is
stopped only as the script ends, and belongs to no suite.
"""

import ctypes
import os
import shlex
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
# The flag of a process in /proc/PID/stat set as it begins to exit (the kernel's PF_EXITING).
PF_EXITING = 0x4


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)

    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"prctl(PR_SET_CHILD_SUBREAPER): {os.strerror(error)}")


def running_child(pid, me):
    """Whether the process is a child of this one that has not begun to exit.

    A process that has begun to exit has ended for this check: it has given up its memory and is
    closing its files, and is a zombie a moment later. Its files closed (a pipe at its end of
    file), a parent may already have gone on and ended while it is still no zombie.
    """
    try:
        with open(f"/proc/{pid}/stat") as stat_file:
            stat = stat_file.read()
    except OSError:
        return False  # ended and reaped

    # The name in parentheses may hold spaces and parentheses of its own.
    fields = stat[stat.rindex(")") + 2:].split()
    state, parent, flags = fields[0], int(fields[1]), int(fields[6])
    return parent == me and state != "Z" and not flags & PF_EXITING


def running_children():
    """The children of this process that have not ended, orphans handed to it included."""
    me = os.getpid()
    return [int(entry) for entry in os.listdir("/proc") if entry.isdigit() and running_child(int(entry), me)]


def command_line(pid):
    """The process's command line, as a shell would quote it, or "?" once it has ended.

    An exec empties the command line for a moment, from the old program's memory given up until
    the new one's arguments are laid out: a child found running without one is read again.
    """
    deadline = time.monotonic() + 1

    while True:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                arguments = [a.decode(errors="replace") for a in cmdline.read().split(b"\0") if a]
        except OSError:
            arguments = []

        if arguments:
            return shlex.join(arguments)

        if not running_child(pid, os.getpid()) or time.monotonic() > deadline:
            return "?"

        time.sleep(0.001)


def end_leftovers(command):
    """Names and kills every process still running below this one; returns how many there were.

    Only children are killed, which cannot be mistaken for another process of the same pid before
    they are reaped; the children of those killed are handed to this process and found next round.
    """
    count = 0

    while True:
        leftovers = running_children()

        if not leftovers:
            return count

        for pid in leftovers:
            if count == 0:
                print(f"without-leftovers: still running after {shlex.join(command)} ended, now killed:", file=sys.stderr)

            print(f"    pid {pid}: {command_line(pid)}", file=sys.stderr, flush=True)
            os.kill(pid, signal.SIGKILL)
            count += 1

        for pid in leftovers:
            os.waitpid(pid, 0)


def main():
    command = sys.argv[1:]

    if not command:
        print("usage: without-leftovers.py COMMAND [ARGUMENT...]", file=sys.stderr)
        return 2

    become_subreaper()
    child = None
    early = []

    def pass_on(number, _):
        if child is None:
            early.append(number)  # the command is being started
        else:
            child.send_signal(number)

    # A terminal's interrupt reaches the command too, which decides what to do about it, and this
    # process still has to clear up after it. Caught rather than ignored, so that the command starts
    # with the handling this process was given. A request to stop is passed on.
    for interrupt in (signal.SIGINT, signal.SIGQUIT):
        if signal.getsignal(interrupt) != signal.SIG_IGN:
            signal.signal(interrupt, lambda number, _: None)

    for request in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(request, pass_on)

    try:
        child = subprocess.Popen(command)
    except OSError as error:
        print(f"without-leftovers: {command[0]}: {error.strerror}", file=sys.stderr)
        return 127

    for number in early:
        child.send_signal(number)

    status = child.wait()
    status = 128 - status if status < 0 else status

    if end_leftovers(command) > 0 and status == 0:
        return 1

    return status


if __name__ == "__main__":
    sys.exit(main())
