"""The program in a real terminal: tmux, with a UTF-8 locale.

Usage: terminal.py SOINSU

Starts soinsu in a detached tmux session under LANG=C.UTF-8, types 360 and
Enter, reads the screen, types 0 and Enter, and checks the exit status.
The screen must show the messages as Japanese text, which it does only if
the program wrote them in UTF-8.
"""

import os
import shlex
import subprocess
import sys
import tempfile
import time
import unittest

from texts import INSTRUCTION, PROGRESS, TITLE, seconds_line

SOINSU = ""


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

    def wait_for(self, text, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shown = self.screen()
            if text in shown:
                return shown
            time.sleep(0.1)
        raise AssertionError(f"{text!r} never appeared; the screen:\n{self.screen()}")

    def close(self):
        subprocess.run(self.base + ["kill-server"], env=self.env, capture_output=True, timeout=30)


class UTF8Terminal(unittest.TestCase):
    def test_session_reads_as_japanese_and_ends_with_status_0(self):
        with tempfile.TemporaryDirectory() as scratch:
            command = f"{shlex.quote(SOINSU)}; echo exit-status=$?; sleep 60"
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


if __name__ == "__main__":
    SOINSU = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
