"""The program in a real terminal: tmux, with UTF-8 locales.

Usage: terminal.py SOINSU [--wine LOADER]

Starts soinsu in a detached tmux session, types 360 and Enter, reads the
screen, types 0 and Enter, and checks the exit status. The screen must
show the messages as Japanese text, which it does only if the program
wrote them in the terminal's character set. Natively that is done twice:
under C.UTF-8, and under a UTF-8 locale name that is not installed, where
the C library cannot set the locale. With --wine, SOINSU is a Windows build
run by the Wine loader named, in Wine's console on the terminal.
"""

import locale
import os
import shlex
import subprocess
import sys
import tempfile
import time
import unittest

from texts import INSTRUCTION, PROGRESS, TITLE, seconds_line

COMMAND = []
WINE = False


def uninstalled_utf8_locale():
    """A UTF-8 locale name that setlocale refuses here."""
    for name in ("ja_JP.UTF-8", "xx_XX.UTF-8"):
        try:
            locale.setlocale(locale.LC_CTYPE, name)
        except locale.Error:
            return name
        finally:
            locale.setlocale(locale.LC_CTYPE, "C")
    raise AssertionError("every candidate locale is installed")


class Terminal:
    def __init__(self, command, socket):
        self.base = ["tmux", "-S", socket, "-f", "/dev/null"]
        self.env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
        self.tmux("new-session", "-d", "-s", "soinsu", "-x", "100", "-y", "40", command)

    def tmux(self, *args):
        return subprocess.run(
            self.base + list(args), env=self.env, check=True, capture_output=True, timeout=30
        ).stdout.decode("utf-8")

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "soinsu")

    def wait_for(self, text, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shown = self.screen()
            if text in shown:
                return shown
            time.sleep(0.1)
        raise AssertionError(f"{text!r} never appeared; the screen:\n{self.screen()}")

    def close(self):
        subprocess.run(self.base + ["kill-server"], env=self.env, capture_output=True, timeout=30)


class JapaneseOnScreen(unittest.TestCase):
    def session(self, locale_name):
        with tempfile.TemporaryDirectory() as scratch:
            program = " ".join(shlex.quote(part) for part in COMMAND)
            command = f"env LANG={locale_name} LC_ALL={locale_name} {program}; echo exit-status=$?; sleep 60"
            terminal = Terminal(command, os.path.join(scratch, "tmux.sock"))
            try:
                terminal.wait_for("リターンキーを押してください")
                terminal.tmux("send-keys", "-t", "soinsu", "360", "Enter")
                shown = terminal.wait_for("360 =2^3*3^2*5")
                lines = [line.rstrip() for line in shown.splitlines()]
                for text in (TITLE, INSTRUCTION, PROGRESS, seconds_line(0)):
                    self.assertIn(text.rstrip("\n"), lines)
                start = lines.index(PROGRESS.rstrip("\n"))
                self.assertEqual(lines[start + 1 : start + 4], ["", seconds_line(0).rstrip("\n"), "360 =2^3*3^2*5"])
                terminal.tmux("send-keys", "-t", "soinsu", "0", "Enter")
                terminal.wait_for("exit-status=0")
            finally:
                terminal.close()

    def test_installed_utf8_locale(self):
        self.session("C.UTF-8")

    def test_uninstalled_utf8_locale(self):
        if WINE:
            self.skipTest("Wine's console, not the program, reads the locale")
        self.session(uninstalled_utf8_locale())


if __name__ == "__main__":
    COMMAND = [os.path.abspath(sys.argv.pop(1))]
    if len(sys.argv) > 2 and sys.argv[1] == "--wine":
        COMMAND.insert(0, sys.argv[2])
        WINE = True
        del sys.argv[1:3]
    unittest.main(verbosity=2)
