#!/usr/bin/env python3
"""The menu entry's launcher in a terminal, as a player who opened it from the desktop menu
meets it: after an error the line stays until Enter; a normal end or a signal closes at once.
    tests/package/menu_entry_test.py LAUNCHER
Prints one "ok - " or "FAIL - " line per case; exits 1 if any failed."""
import os
import pty
import select
import signal
import sys
import time

launcher = sys.argv[1]


class Terminal:
    """The launcher on a pseudo-terminal of its own, with no X display to open."""

    def __init__(self, *args):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            os.execve(launcher, [launcher, *args], env)
        self.seen = b""
        self.status = None

    def type(self, text):
        os.write(self.fd, text.encode())

    def read(self, seconds):
        """Collects what the terminal shows for up to `seconds`, or until the launcher ends."""
        end = time.monotonic() + seconds
        while self.status is None and time.monotonic() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    self.seen += os.read(self.fd, 4096)
                except OSError:  # the terminal's other side has closed
                    pass
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.status = os.waitstatus_to_exitcode(status)
        return self.seen.decode(errors="replace")

    def wait_for(self, text, seconds=10):
        end = time.monotonic() + seconds
        while text not in self.read(0.1) and time.monotonic() < end:
            pass
        return text in self.seen.decode(errors="replace")

    def game_pid(self):
        """The game, the launcher's one child."""
        with open(f"/proc/{self.pid}/task/{self.pid}/children") as f:
            return int(f.read().split()[0])

    def close(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


failures = 0


def check(what, ok, seen=""):
    global failures
    print(("ok - " if ok else "FAIL - ") + what)
    if not ok:
        failures += 1
        for line in seen.splitlines():
            print("#   terminal: " + line)


# An error: the line that says why, then the launcher waits, still open, until Enter.
errors = [
    ("a width that is not a number", [], "abc\n600\n0\n", "cannot open a 0x600 window", 1),
    ("input ended at the second question (Ctrl+D)", [], "800\n\x04", "Error reading from stream", 255),
    ("an unknown argument", ["--no-such-option"], "", "unknown argument", 2),
]
for name, args, typed, line, status in errors:
    term = Terminal(*args)
    term.wait_for("Graphics Width: " if typed else line)
    term.type(typed)
    shown = term.wait_for(line)
    shown = shown and term.wait_for("Press Enter")
    seen = term.read(1.5)  # a player reading the message
    check(f"{name}: the message stays on screen", shown and term.status is None, seen)
    term.type("\n")
    term.read(5)
    check(f"{name}: Enter closes it with the game's status {status}", term.status == status,
          f"{seen}\nstatus {term.status}")
    term.close()

# A normal end and a signal: gone at once, without waiting for a key.
term = Terminal("--version")
seen = term.read(3)
check("a normal end (status 0) closes at once", term.status == 0, f"{seen}\nstatus {term.status}")
term.close()

term = Terminal()
term.wait_for("Graphics Width: ")
os.kill(term.game_pid(), signal.SIGTERM)
seen = term.read(3)
check("a game ended by SIGTERM (status 143) closes at once", term.status == 143,
      f"{seen}\nstatus {term.status}")
term.close()

sys.exit(1 if failures else 0)
