"""The WebAssembly build under node at a terminal, on a pty the test drives
itself: the page's line editor reads the lines, in raw mode, and the
terminal is put back however the program ends.

Usage: node_terminal.py SOINSU [--strace STRACE]   (SOINSU the command npm
installs, or any script that runs the build under node in its own
process; with strace, the signals sent at every system call of a session)
       node_terminal.py --trap "NODE TRAPPING_FACTORIZE_JS" NodeTrap
"""

import fcntl
import os
import shlex
import signal
import struct
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import texts  # noqa: E402
from terminal_harness import (CATCHABLE_ENDING_SIGNALS, PROMPT_UTF8, SWEEPS, Job, Pty, check_charsets,  # noqa: E402
                              check_closed_windows, check_ended_mid_line, check_history_keeps_the_newest, locale_env,
                              sane, sweep_signals)

SOINSU = ""
STRACE = None
TRAP = None


class NodeAtATerminal(unittest.TestCase):
    def start_bare(self):
        terminal = Pty([SOINSU], locale_env(LANG="C.UTF-8"))
        self.addCleanup(terminal.close)
        return terminal

    def start(self):
        terminal = self.start_bare()
        terminal.read_until(PROMPT_UTF8)
        terminal.wait_for_editing()
        return terminal

    def test_keys_edit_the_line(self):
        # (keys, the product line they give), typed in one session.
        cases = [
            (b"1234\x1b[D\x1b[D9\x1b[H7\x1b[F1\r", b"7129341 =3^2*17^2*2741"),
            (b"23\x01" + b"1\x05" + b"4\r", b"1234 =2*617"),
            (b"9125\x1b[1~\x1b[3~\r", b"125 =5^3"),
            (b"1234\x7f\x7f\r", b"12 =2^2*3"),
            (b"999\x1597\r", b"97 =97"),
            (b"\x1b[A\x1b[A\r", b"12 =2^2*3"),  # Up twice: the numbers typed before
            (b"12\xff3\r", b"12 =2^2*3"),  # an undecodable byte reaches the program as it came
            (b"1\xff\x7f2\r", b"12 =2^2*3"),  # Backspace takes the undecodable byte alone
            (b"1\xff\x1b[D\x1b[D5\r", b"51 =3*17"),  # so does Left
            (b"12\xff\xfe\x1b[D\x1b[D3\x05\x7f\x7f\r", b"123 =3*41"),  # two in a row are two
            ("3\U0001F600\x7f\x7f4\r".encode(), b"4 =2^2"),  # a character outside the BMP is one
        ]
        terminal = self.start()
        for count, (keys, product) in enumerate(cases, start=1):
            with self.subTest(keys=keys):
                terminal.type(keys)
                shown_before = sum(1 for _, earlier in cases[:count] if earlier == product)
                terminal.read_until(product, times=shown_before)
                terminal.read_until(PROMPT_UTF8, times=count + 1)
        terminal.type(b"\x04")
        status, _, modes = terminal.finish()
        self.assertEqual(status, 0)
        self.assertTrue(sane(modes), f"the terminal was left in {modes:#o}")

    def test_the_lines_typed_past_those_kept_drop_the_oldest(self):
        check_history_keeps_the_newest(self, self.start())

    def test_a_resize_mid_line_keeps_the_terminal_raw(self):
        # The window resized while a line is typed: the terminal stays in
        # raw mode for the rest of the line (watched for a while, for node
        # draws nothing on a resize), and the line is answered.
        terminal = self.start()
        terminal.type(b"12")
        terminal.read_until(PROMPT_UTF8 + b"\r\n12")
        fcntl.ioctl(terminal.master, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 60, 0, 0))
        deadline = time.monotonic() + 0.5
        while time.monotonic() < deadline:
            modes = termios.tcgetattr(terminal.master)[3]
            self.assertFalse(modes & (termios.ICANON | termios.ECHO), f"the terminal went to {modes:#o}")
            terminal.pump(0.01)
        terminal.type(b"3\r")
        terminal.read_until(b"123 =3*41")
        self.assertEqual(terminal.quit()[0], 0)

    def test_a_signal_while_it_ends_ends_it_with_the_terminal_as_found(self):
        # 0 typed, then a signal 0 to 5 ms after the progress line, while
        # node ends: the terminal as found, and the signal's status, unless
        # node was gone before the signal was sent.
        progress = texts.PROGRESS.rstrip("\n").encode("utf-8")
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            for delay in (0, 0.0005, 0.001, 0.0015, 0.002, 0.003, 0.005):
                with self.subTest(signal=signal.Signals(number).name, delay=delay):
                    terminal = self.start()
                    terminal.type(b"0\r")
                    terminal.read_until(progress)
                    time.sleep(delay)
                    with open(f"/proc/{terminal.process.pid}/stat") as stat:
                        gone = stat.read().rsplit(")", 1)[1].split()[0] == "Z"
                    terminal.process.send_signal(number)
                    status, _, modes = terminal.finish()
                    self.assertEqual(status, 0 if gone else -number)
                    self.assertEqual(termios.tcgetattr(terminal.master)[:4], terminal.found[:4])

    def test_ctrl_c_and_every_ending_signal_mid_line_put_the_terminal_back(self):
        # Ctrl-C, and each signal whose default ends a process and that
        # node lets a program catch, sent mid-line: the terminal put back,
        # and the status the signal gives natively. SIGSEGV is node's, which
        # puts the terminal back itself; SIGBUS, SIGFPE and SIGILL are node's
        # too, and end it by themselves (node_terminal.js's rule 6).
        uncaught = {signal.SIGKILL, signal.SIGPIPE, signal.SIGUSR1}
        left_raw = {signal.SIGBUS, signal.SIGFPE, signal.SIGILL}
        sent = [number for number in CATCHABLE_ENDING_SIGNALS
                if number not in uncaught | left_raw and number < signal.SIGRTMIN]
        check_ended_mid_line(self, self.start_bare, [(b"\x03", signal.SIGINT)] + [(None, number) for number in sent])
        for number in sorted(left_raw):
            with self.subTest(signal=signal.Signals(number).name):
                terminal = self.start()
                os.kill(terminal.process.pid, number)
                self.assertEqual(terminal.finish()[0], -number)

    def test_closing_the_window_ends_it_by_sighup(self):
        # The shell sends SIGHUP on to its job, as bash does, a moment after
        # the job's read of the terminal has ended: never node's own abort.
        def start_job(**variables):
            job = Job(self, SOINSU, locale_env(LANG="C.UTF-8", **variables))
            job.terminal.read_until(PROMPT_UTF8)
            job.terminal.wait_for_editing()
            return job

        check_closed_windows(self, start_job, attempts=6)
        with self.subTest("no controlling terminal, so no SIGHUP: the read fails"):
            terminal = Pty([SOINSU], locale_env(LANG="C.UTF-8"), controlling=False)
            self.addCleanup(terminal.close)
            terminal.read_until(PROMPT_UTF8)
            terminal.wait_for_editing()
            terminal.hang_up()
            self.assertEqual(terminal.process.wait(timeout=10), 1)

    def test_a_discarded_stop_gives_the_editor_back(self):
        # The session's leader: the kernel discards the stop of Ctrl-Z, and
        # the line goes on being edited in raw mode.
        terminal = self.start()
        terminal.type(b"1")
        terminal.read_until(PROMPT_UTF8 + b"\r\n1")
        terminal.type(b"\x1a")
        time.sleep(0.2)
        terminal.wait_for_editing(timeout=5)
        terminal.type(b"2\x1b[D3\r")
        terminal.read_until(b"132 =2^2*3*11")
        status, _, modes = terminal.quit()
        self.assertEqual(status, 0)
        self.assertTrue(sane(modes), f"the terminal was left in {modes:#o}")

    def test_messages_in_the_terminals_character_set_as_natively(self):
        check_charsets(self, SOINSU)

    def job_with_1_typed(self):
        """Starts soinsu as a job of job_shell.py and types 1 into its line."""
        job = Job(self, SOINSU, locale_env(LANG="C.UTF-8"))
        job.terminal.read_until(PROMPT_UTF8)
        job.terminal.wait_for_editing()
        job.terminal.type(b"1")
        job.terminal.read_until(PROMPT_UTF8 + b"\r\n1")
        return job

    def assert_fg_gives_the_editor_back(self, job):
        """Brings the stopped job back: Left must edit the line again."""
        job.foreground()
        job.terminal.type(b"2\x1b[D3\r")
        job.terminal.read_until(b"132 =2^2*3*11")
        self.assertEqual(job.quit(), b"0")

    def test_ctrl_z_stops_it_with_the_terminal_put_back(self):
        job = self.job_with_1_typed()
        job.terminal.type(b"\x1a")
        job.stopped_with_the_terminal_sane(self)
        self.assert_fg_gives_the_editor_back(job)
        self.assertTrue(sane(termios.tcgetattr(job.terminal.master)[3]))

    def test_keys_typed_with_ctrl_z_are_drawn_as_they_are_answered(self):
        # 42 and Ctrl-Z in one read: the keys before the stop go into the
        # line before it, and fg draws the line once, as it is answered.
        job = Job(self, SOINSU, locale_env(LANG="C.UTF-8"))
        job.terminal.read_until(PROMPT_UTF8)
        job.terminal.wait_for_editing()
        job.terminal.type(b"42\x1a")
        job.stopped_with_the_terminal_sane(self)
        drawn = len(job.terminal.seen)
        job.foreground()
        job.terminal.type(b"\r")
        job.terminal.read_until(b"42 =2*3*7")
        shown = bytes(job.terminal.seen[drawn:]).split(b"42 =")[0]
        self.assertEqual(shown.count(b"42"), 1, f"drawn after fg: {shown!r}")
        self.assertEqual(job.quit(), b"0")

    def test_a_sigtstp_sent_from_outside_puts_the_terminal_back_first(self):
        # kill -TSTP mid-line under a shell that sets no modes of its own
        # (dash): the job stops with the terminal as found, so the shell
        # reads fg as typed, and fg gives the editor back.
        # Every such stop, not the first alone.
        job = self.job_with_1_typed()
        for _ in range(2):
            os.kill(job.pid, signal.SIGTSTP)
            job.stopped_with_the_terminal_sane(self)
            job.foreground()
        job.terminal.type(b"2\x1b[D3\r")
        job.terminal.read_until(b"132 =2^2*3*11")
        self.assertEqual(job.quit(), b"0")

    def test_a_stop_from_outside_then_fg_gives_the_editor_back(self):
        # SIGSTOP mid-line, the shell taking the terminal's modes back as
        # bash does, then fg: the line is edited again in raw mode.
        job = self.job_with_1_typed()
        os.kill(job.pid, signal.SIGSTOP)
        job.stopped()
        termios.tcsetattr(job.terminal.master, termios.TCSANOW, job.terminal.found)
        self.assert_fg_gives_the_editor_back(job)


class NodeTrap(unittest.TestCase):
    def setUp(self):
        if TRAP is None:
            self.skipTest("no trapping build given")

    def test_a_webassembly_trap_ends_it_at_once_with_the_terminal_as_found(self):
        # The factoring step of a test build loads from past the program's
        # memory: node's trap handler makes that an exception, which ends
        # the program at once with a failure, the terminal put back. A
        # listener for SIGSEGV would keep node spinning in the fault.
        terminal = Pty(TRAP, locale_env(LANG="C.UTF-8"))
        self.addCleanup(terminal.close)
        terminal.read_until(PROMPT_UTF8)
        terminal.wait_for_editing()
        terminal.type(b"12\r")
        status, screen, _ = terminal.finish(timeout=5)
        self.assertGreater(status, 0, screen[-300:])
        self.assertIn(b"memory access out of bounds", screen)
        self.assertEqual(termios.tcgetattr(terminal.master)[:4], terminal.found[:4])


class NodeTraced(unittest.TestCase):
    def setUp(self):
        if STRACE is None:
            self.skipTest("strace not given")

    def test_a_signal_at_any_call_of_a_session_leaves_the_terminal_as_found(self):
        sweep_signals(self, STRACE, SOINSU, SWEEPS["node"])


if __name__ == "__main__":
    if sys.argv[1] == "--trap":
        TRAP = shlex.split(sys.argv[2])
        del sys.argv[1:3]
    else:
        SOINSU = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 2 and sys.argv[1] == "--strace":
        STRACE = sys.argv[2]
        del sys.argv[1:3]
    unittest.main(verbosity=2)
