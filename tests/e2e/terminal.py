"""The program in a real terminal: tmux, with UTF-8 locales.

Usage: terminal.py SOINSU [--wine LOADER [--ctrl-z-check EXE]] [--no-line-editing]

Starts soinsu in a detached tmux session, types 360 and Enter, reads the
screen, types 0 and Enter, and checks the exit status. The screen must
show the messages as Japanese text, which it does only if the program
wrote them in the terminal's character set. Natively that is done twice:
under C.UTF-8, and under a UTF-8 locale name that is not installed, where
the C library cannot set the locale. With --wine, SOINSU is a Windows build
run by the Wine loader named, in Wine's console on the terminal; with
--ctrl-z-check, tests/windows/console_ctrl_z_check.cpp puts Ctrl-Z into
that console's input (Wine's terminal console drops a typed one), which
must end the input.

Typed full-width digits must end the session, natively and in Wine's
console at its code page 437. Natively, the line-editing keys, the
history, a pasted block, Ctrl-D, Ctrl-C and Ctrl-Z are tried too, the
last two from an interactive shell, which then shows the terminal's
modes; --no-line-editing (a build without libedit) skips them.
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
CTRL_Z_CHECK = None
LINE_EDITING = True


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
        """The screen and everything that scrolled off it."""
        return self.tmux("capture-pane", "-p", "-S", "-", "-t", "soinsu")

    def wait_for(self, text, timeout=60, times=1):
        """Waits until text has been shown at least times times."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shown = self.screen()
            if shown.count(text) >= times:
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


def until_it_ends(act, command=None):
    """Starts the program (or command) in tmux, acts on the terminal at its
    prompt, and returns the screen once the program has ended and its
    status shows."""
    with tempfile.TemporaryDirectory() as scratch:
        program = " ".join(shlex.quote(part) for part in command or COMMAND)
        terminal = Terminal(f"{program}; echo exit-status=$?; sleep 60", os.path.join(scratch, "tmux.sock"))
        try:
            terminal.wait_for("リターンキーを押してください")
            act(terminal)
            return terminal.wait_for("exit-status=")
        finally:
            terminal.close()


class FullWidthDigits(unittest.TestCase):
    def test_full_width_digits_end_the_session_as_on_a_japanese_console(self):
        # Under Wine the console is at code page 437, whose own conversion
        # of typed text would turn them into ASCII digits.
        shown = until_it_ends(lambda terminal: terminal.tmux("send-keys", "-t", "soinsu", "３６０", "Enter"))
        self.assertIn("exit-status=0", shown)
        self.assertNotIn("360 =", shown)


class ConsoleCtrlC(unittest.TestCase):
    def test_ctrl_c_at_the_prompt_is_no_success(self):
        # In Wine's console, Ctrl-C cuts the read short and ends the
        # program from the console's handler; natively the line editor's
        # own tests try it from a shell.
        if not WINE:
            self.skipTest("the Windows console's Ctrl-C; natively, LineEditing tries it")

        def answer_42_then_ctrl_c(terminal):
            terminal.tmux("send-keys", "-t", "soinsu", "42", "Enter")
            terminal.wait_for("42 =2*3*7")
            terminal.wait_for("リターンキーを押してください", times=2)
            terminal.tmux("send-keys", "-t", "soinsu", "C-c")

        shown = until_it_ends(answer_42_then_ctrl_c)
        self.assertNotIn("exit-status=0", shown)


class ConsoleCtrlZ(unittest.TestCase):
    def test_ctrl_z_at_the_console_ends_the_input(self):
        # Ctrl-Z and Enter at the start of a line end the input, as the C
        # library's text mode has it: status 0, with no progress line.
        if CTRL_Z_CHECK is None:
            self.skipTest("the Windows console's Ctrl-Z, put in by console_ctrl_z_check under Wine")
        shown = until_it_ends(lambda terminal: None, [COMMAND[0], CTRL_Z_CHECK] + COMMAND[1:])
        self.assertIn("exit-status=0", shown)
        self.assertNotIn(PROGRESS.rstrip("\n"), shown)


class LineEditing(unittest.TestCase):
    """Typing at a terminal: libedit's keys, the session's history, and the
    terminal left sane however the program ends."""

    def setUp(self):
        if WINE:
            self.skipTest("Wine's console edits the lines itself")
        if not LINE_EDITING:
            self.skipTest("this build has no line editing (libedit was not found)")
        self.scratch = tempfile.TemporaryDirectory()
        program = " ".join(shlex.quote(part) for part in COMMAND)
        self.command = f"{program}; echo exit-status=$?; echo modes: $({self.MODES}); sleep 60"
        self.terminal = None

    def tearDown(self):
        if self.terminal is not None:
            self.terminal.close()
        self.scratch.cleanup()

    def start(self, command=None):
        self.terminal = Terminal(command or self.command, os.path.join(self.scratch.name, "tmux.sock"))
        self.terminal.wait_for("リターンキーを押してください")

    def keys(self, *keys):
        self.terminal.tmux("send-keys", "-t", "soinsu", *keys)

    def typed(self, *keys):
        """Sends the keys, Enter, and waits for the next prompt."""
        prompts = self.terminal.screen().count("リターンキーを押してください")
        self.keys(*keys, "Enter")
        deadline = time.monotonic() + 30
        while self.terminal.screen().count("リターンキーを押してください") <= prompts:
            if time.monotonic() > deadline:
                raise AssertionError(f"no new prompt after {keys}; the screen:\n{self.terminal.screen()}")
            time.sleep(0.05)
        return self.terminal.screen()

    def test_keys_move_over_and_mend_the_line(self):
        self.start()
        cases = [
            (("3", "Left", "6"), "63 =3^2*7"),
            (("23", "Home", "1", "End", "4"), "1234 =2*617"),
            (("9125", "Home", "Delete"), "125 =5^3"),
            (("3", "C-a", "1", "C-e", "7"), "137 =137"),
            (("1234", "BSpace", "BSpace"), "12 =2^2*3"),
            (("999", "C-u", "97"), "97 =97"),
        ]
        for keys, product in cases:
            with self.subTest(keys=keys):
                self.assertIn(product, self.typed(*keys).splitlines())

    def test_resizes_leave_the_typed_line_once(self):
        self.start()
        self.keys("12345")
        self.terminal.wait_for("12345")
        for columns in (60, 100, 80):
            self.terminal.tmux("resize-window", "-t", "soinsu", "-x", str(columns))
            time.sleep(0.2)
        shown = self.typed()
        self.assertEqual(shown.splitlines().count("12345"), 1, shown)
        self.assertIn("12345 =3*5*823", shown.splitlines())

    def test_a_long_line_edited_after_the_window_narrows_shows_as_it_stands(self):
        # The editor must hear of the resize, or Home lands on the wrong
        # row and the redrawn line overwrites the one shown.
        self.start()
        self.keys("1" * 140)
        self.terminal.wait_for("1" * 100)
        self.terminal.tmux("resize-window", "-t", "soinsu", "-x", "50")
        time.sleep(0.5)
        self.keys("Home", "7")
        expected = ["7" + "1" * 49, "1" * 50, "1" * 41]
        deadline = time.monotonic() + 10
        while True:
            rows = self.terminal.screen().rstrip("\n").split("\n")[-4:]  # the prompt's end, then the line
            rows = rows[1:] if "1" not in rows[0] else rows
            if rows == expected or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertEqual(rows, expected)
        self.keys("Enter")
        self.terminal.wait_for("2147483647 =2147483647")

    def test_up_and_down_go_through_the_numbers_typed(self):
        self.start()
        self.typed("360")
        self.typed("97")
        shown = self.typed("Up", "Up")
        self.assertEqual(shown.count("360 =2^3*3^2*5"), 2)
        # The history is now 360, 97, 360.
        shown = self.typed("Up", "Up", "Up", "Down")
        self.assertEqual(shown.count("97 =97"), 2)

    def test_pasted_lines_are_each_answered(self):
        self.start()
        self.terminal.tmux("set-buffer", "12\n360\n97\n")
        self.terminal.tmux("paste-buffer", "-t", "soinsu")
        shown = self.terminal.wait_for("97 =97")
        for product in ("12 =2^2*3", "360 =2^3*3^2*5", "97 =97"):
            self.assertIn(product, shown.splitlines())

    def test_ctrl_d_on_an_empty_line_ends_with_status_0(self):
        self.start()
        self.keys("C-d")
        self.assertIn("exit-status=0", self.terminal.wait_for("modes:"))

    def shell(self):
        """Starts an interactive shell, which runs the program in a process
        group of its own, as a user's shell does; returns the program's
        command line."""
        self.terminal = Terminal(
            "env PS1='ready> ' bash --norc --noprofile -i", os.path.join(self.scratch.name, "tmux.sock")
        )
        self.terminal.wait_for("ready>")
        return " ".join(shlex.quote(part) for part in COMMAND)

    MODES = "stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?(icanon|echo)' | tr '\\n' ' '"
    # The quotes keep the typed command from showing the text it prints.
    REPORT = f"echo exit\"\"-status=$? mo\"\"des: $({MODES})"

    def test_ctrl_c_ends_with_status_130_and_a_sane_terminal(self):
        self.keys(self.shell(), "Enter")
        self.terminal.wait_for("リターンキーを押してください")
        self.keys("12", "C-c")
        self.terminal.wait_for("ready>", timeout=10, times=2)  # the shell's prompt again
        self.keys(self.REPORT, "Enter")
        self.assertIn("exit-status=130 modes: icanon echo", self.terminal.wait_for("modes:"))

    def test_ctrl_z_suspends_and_the_session_goes_on(self):
        self.keys(self.shell(), "Enter")
        self.terminal.wait_for("リターンキーを押してください")
        self.keys("C-z")
        self.terminal.wait_for("Stopped")
        self.keys(self.REPORT, "Enter")
        self.assertIn("exit-status=148 modes: icanon echo", self.terminal.wait_for("modes:"))
        self.keys("fg", "Enter")
        self.keys("360", "Enter")
        self.terminal.wait_for("360 =2^3*3^2*5")
        self.keys("0", "Enter")
        self.terminal.wait_for("ready>", times=3)
        self.keys(self.REPORT, "Enter")
        self.assertIn("exit-status=0 modes: icanon echo", self.terminal.wait_for("status=0 modes:"))


if __name__ == "__main__":
    COMMAND = [os.path.abspath(sys.argv.pop(1))]
    if len(sys.argv) > 2 and sys.argv[1] == "--wine":
        COMMAND.insert(0, sys.argv[2])
        WINE = True
        del sys.argv[1:3]
        if len(sys.argv) > 2 and sys.argv[1] == "--ctrl-z-check":
            CTRL_Z_CHECK = os.path.abspath(sys.argv[2])
            del sys.argv[1:3]
    if len(sys.argv) > 1 and sys.argv[1] == "--no-line-editing":
        LINE_EDITING = False
        del sys.argv[1]
    unittest.main(verbosity=2)
