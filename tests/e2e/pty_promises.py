"""The program on a pseudo-terminal that the test drives itself, with no
shell in between to mend what the program leaves behind: the promises the
pipes keep, kept at a terminal too.

Usage: pty_promises.py SOINSU [--slow SLOW_SOINSU] [--strace STRACE] [--shim SHIM] [--no-line-editing]

SLOW_SOINSU is a build whose factoring step sleeps, for keys typed while
a query is worked out. SHIM is tests/shims/terminal_shim.cpp built as a
library to preload, which slows the reads of a terminal or fails a
tcsetattr once, where strace cannot be used.

Each case starts soinsu (or a small sh script around it) on a fresh pty as
its controlling terminal, types its keys after each prompt, perhaps sends
a signal, and checks what reached the screen, the exit status and the
terminal's modes afterwards. bash would restore the modes of a job killed
by a signal, hiding a terminal left raw, so no bash is involved. The pty,
the jobs and the sweeps are terminal_harness.py's.
"""

import fcntl
import itertools
import os
import re
import resource
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

import texts
from terminal_harness import (CATCHABLE_ENDING_SIGNALS, NO_LOCALE, PROMPT_SJIS, PROMPT_UTF8, SWEEPS, Job, Pty,
                              assert_goes_on_and_ends, check_charsets, check_closed_windows, check_ended_mid_line,
                              check_history_keeps_the_newest,
                              child_of, locale_env, sane, signal_name, sweep_signals, typed_session, waits_in_a_sleep,
                              waits_to_write)

SOINSU = ""
SLOW = None
STRACE = None
SHIM = None
LINE_EDITING = True


class TerminalPromises(unittest.TestCase):
    def start(self, argv=None, env=None, **options):
        terminal = Pty(argv or [SOINSU], env or locale_env(LANG="C.UTF-8"), **options)
        self.addCleanup(terminal.close)
        return terminal

    def start_editing(self, argv=None):
        """Starts soinsu and waits for its prompt, the editor holding the
        terminal."""
        terminal = self.start(argv)
        terminal.read_until(PROMPT_UTF8)
        terminal.wait_for_editing()
        return terminal

    def start_job(self, before=None, **variables):
        """The same for soinsu as a job of job_shell.py, with the variables
        in its environment."""
        job = Job(self, SOINSU, locale_env(LANG="C.UTF-8", **variables), before)
        job.terminal.read_until(PROMPT_UTF8)
        job.terminal.wait_for_editing()
        return job

    def test_queries_answered(self):
        # Each case: the environment, the line typed and what must follow
        # on the screen; then 0 ends the session with status 0.
        cases = [
            ("a non-blocking terminal", dict(nonblocking=True), [b"12\r"], b"12 =2^2*3"),
            ("SIGINT ignored by the parent", dict(before=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN)),
             [b"12", b"\x03", b"3\r"], b"123 =3*41"),
            ("a typed line of 5,000 characters", {}, [b"7" * 1000] * 5 + [b"\r"], b"2147483647 =2147483647"),
        ]
        for name, options, pieces, shown in cases:
            with self.subTest(name):
                terminal = self.start(**options)
                terminal.read_until(PROMPT_UTF8)
                terminal.wait_for_editing()  # Ctrl-C typed before is the terminal's
                for piece in pieces:  # each echoed before the next is typed
                    terminal.type(piece)
                    terminal.read_until(piece.rstrip(b"\r\x03")[-80:] or PROMPT_UTF8)
                terminal.read_until(shown)
                terminal.read_until(PROMPT_UTF8, times=2)
                assert_goes_on_and_ends(self, terminal)

    def test_window_resized_while_reading(self):
        # Each resize draws the line again from its start, at once; so it
        # does where the parent left SIGWINCH ignored, for a resize is the
        # program's to hear.
        for name, before in (("as started", None),
                             ("SIGWINCH ignored", lambda: signal.signal(signal.SIGWINCH, signal.SIG_IGN))):
            with self.subTest(name):
                terminal = self.start(before=before)
                terminal.read_until(PROMPT_UTF8)
                terminal.type(b"12")
                terminal.read_until(b"12")
                for resizes, rows in enumerate((30, 40, 24), start=1):
                    fcntl.ioctl(terminal.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
                    terminal.read_until(b"\r\x1b[J12", times=resizes)
                terminal.type(b"3\r")
                terminal.read_until(b"123 =3*41")
                self.assertEqual(terminal.quit()[0], 0)

    def test_a_window_of_65535_by_65535_costs_no_more_than_a_large_one(self):
        # A window that size would cost the editor gigabytes: a line begun
        # in it is the terminal's own, and a resize to it mid-line is not
        # given to the editor; the editor comes back with a real window.
        # The window is that size before the program starts, for the editor
        # reads the size itself as each line begins: a resize in that
        # instant, after the program's look at it, would be the editor's.
        def resize(rows, columns):
            fcntl.ioctl(terminal.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

        def peak():
            with open(f"/proc/{terminal.process.pid}/status") as status:
                return int(next(line for line in status if line.startswith("VmHWM:")).split()[1]) * 1024

        terminal = self.start(window=(65535, 65535))
        terminal.read_until(PROMPT_UTF8)
        terminal.type(b"13\r")
        terminal.read_until(b"13 =13")
        terminal.read_until(PROMPT_UTF8, times=2)
        resize(24, 80)  # the line already begun stays the terminal's
        terminal.type(b"15\r")
        terminal.read_until(b"15 =3*5")
        terminal.read_until(PROMPT_UTF8, times=3)
        terminal.wait_for_editing()
        terminal.type(b"1")
        terminal.read_until(PROMPT_UTF8 + b"\r\n1")
        resize(65535, 65535)
        time.sleep(0.1)
        terminal.type(b"4\r")
        terminal.read_until(b"14 =2*7")
        terminal.read_until(PROMPT_UTF8, times=4)
        terminal.type(b"16\r")  # begun in the large window, the editor made
        terminal.read_until(b"16 =2^4")
        self.assertLess(peak(), 64 * 1024 * 1024)
        self.assertEqual(terminal.quit()[0], 0)

    def test_typed_bytes_reach_the_program_as_a_pipe_carries_them(self):
        # (locale variables, typed, what a pipe gives for those bytes)
        uninstalled = "ja_JP.UTF-8" if not os.path.exists("/usr/lib/locale/ja_JP.utf8") else "xx_XX.UTF-8"
        for variables in ({}, {"LANG": uninstalled}, {"LANG": "C.UTF-8"}, {"LC_ALL": "C"}):
            for typed, product in (("3あ4", b"3 =3"), ("12８", b"12 =2^2*3")):
                with self.subTest(variables=variables, typed=typed):
                    terminal = self.start(env=locale_env(**variables))
                    terminal.read_until(PROMPT_SJIS if "LC_ALL" in variables else PROMPT_UTF8)
                    terminal.type(typed.encode("utf-8") + b"\r")
                    terminal.read_until(product)
                    terminal.type("３7\r".encode("utf-8"))  # a full-width digit first: 0, the end
                    status, screen, _ = terminal.finish()
                    self.assertEqual(status, 0)
                    self.assertNotIn(b"7 =7", screen)

    def test_no_locale_shows_the_messages_as_utf8(self):
        terminal = self.start(env=locale_env())
        screen = terminal.read_until(PROMPT_UTF8)
        self.assertIn(texts.TITLE.rstrip("\n").encode("utf-8"), screen)
        self.assertEqual(terminal.quit()[0], 0)

    def test_up_and_down_keep_the_line_typed(self):
        # (lines typed in one session, each ended by Return, and the numbers
        # they answer): Down at the newest line and Up past the oldest
        # change nothing, and the line being typed comes back after Up.
        up, down = b"\x1b[A", b"\x1b[B"
        cases = [
            ([b"123" + down], [123]),
            ([b"8", b"9" + up + down, b"77" + down], [8, 9, 77]),
            ([b"8", up + b"9" + up], [8, 89]),
            ([b"5", b"6", b"7" + up + up + down + down], [5, 6, 7]),
            # A line typed twice in a row is kept once: Up Up stays at it,
            # and Down comes back to the line being typed.
            ([b"12", b"12", up + up + down + b"5"], [12, 12, 5]),
        ]
        for lines, answers in cases:
            with self.subTest(lines=lines):
                terminal = self.start_editing()
                for count, (line, number) in enumerate(zip(lines, answers), start=1):
                    terminal.type(line + b"\r")
                    terminal.read_until(PROMPT_UTF8, times=count + 1)
                    terminal.wait_for_editing()
                status, screen, _ = terminal.quit()
                self.assertEqual(status, 0)
                shown = [int(found) for found in re.findall(rb"\n(\d+) =", screen)]
                self.assertEqual(shown, answers)

    def test_the_lines_typed_past_those_kept_drop_the_oldest(self):
        check_history_keeps_the_newest(self, self.start_editing())

    def test_messages_in_the_terminals_character_set(self):
        check_charsets(self, SOINSU)

    def test_lc_all_c_keeps_the_bytes_of_a_pipe(self):
        terminal = self.start(env=locale_env(LC_ALL="C"))
        terminal.read_until(PROMPT_SJIS)
        terminal.type(b"12\r")
        terminal.read_until(PROMPT_SJIS, times=2)
        status, screen, _ = terminal.quit()
        expected = texts.PROMPT + "12\n" + texts.answered(12) + "0\n" + texts.PROGRESS
        self.assertEqual((status, screen), (0, expected.encode("cp932").replace(b"\n", b"\r\n")))

    def test_type_ahead_is_left_for_the_next_program(self):
        script = 'soinsu=$1; "$soinsu"; read line; echo "next=$line"'
        terminal = self.start(["sh", "-c", script, "sh", SOINSU])
        terminal.read_until(PROMPT_UTF8)
        terminal.type(b"12\r0\recho hi\r")
        status, screen, _ = terminal.finish()
        self.assertEqual(status, 0)
        self.assertIn(b"next=echo hi", screen)

    def test_ctrl_d_ends_the_line_it_leaves(self):
        script = '"$1"; echo "status=$?"'
        for variables in ({"LANG": "C.UTF-8"}, {"LC_ALL": "C"}):
            with self.subTest(variables=variables):
                terminal = self.start(["sh", "-c", script, "sh", SOINSU], env=locale_env(**variables))
                terminal.read_until(PROMPT_SJIS if "LC_ALL" in variables else PROMPT_UTF8)
                if LINE_EDITING and "LC_ALL" not in variables:
                    terminal.wait_for_editing()
                terminal.type(b"\x04")
                status, screen, modes = terminal.finish()
                self.assertEqual(status, 0)
                self.assertRegex(screen, rb"\r\nstatus=0\r\n$")
                self.assertTrue(sane(modes))

    def test_signals_end_it_alone_and_leave_the_terminal_sane(self):
        # sh runs soinsu as its child and then speaks, unless the signal
        # sent to soinsu alone reached it too.
        # Sent at the prompt, the signal may come before the editor's first
        # read of the line, after it has set its modes.
        script = '"$1"; echo "child=$?"; echo parent-survived'
        for number, typed in itertools.product(CATCHABLE_ENDING_SIGNALS, (b"12", b"")):
            with self.subTest(signal=signal_name(number), typed=typed):
                terminal = self.start(["sh", "-c", script, "sh", SOINSU])
                terminal.read_until(PROMPT_UTF8)
                if typed:
                    terminal.type(typed)
                    terminal.read_until(typed)
                os.kill(child_of(terminal.process), number)
                status, screen, modes = terminal.finish()
                self.assertEqual(status, 0)
                self.assertIn(b"child=%d\r\nparent-survived" % (128 + number), screen)
                self.assertTrue(sane(modes), f"the terminal was left in {modes:#o}")

    def test_signals_without_a_controlling_terminal_leave_it_sane(self):
        # Started by setsid(), the pty its streams but no controlling
        # terminal of its own: there is no background to keep out of.
        sent = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1)
        check_ended_mid_line(self, lambda: self.start(controlling=False), [(None, number) for number in sent])

    def test_a_signal_while_the_output_is_held_ends_it_at_once(self):
        # Ctrl-S holds the output, so the echo of the next key waits; a
        # signal must not wait for Ctrl-Q.
        terminal = self.start_editing()
        terminal.type(b"12")
        terminal.read_until(PROMPT_UTF8 + b"\r\n12")
        terminal.type(b"\x13")
        terminal.type(b"3")
        waits_to_write(terminal.process.pid)  # the echo of 3, held
        terminal.process.send_signal(signal.SIGTERM)
        status, _, modes = terminal.finish(timeout=5)
        self.assertEqual(status, -signal.SIGTERM)
        self.assertTrue(sane(modes), f"the terminal was left in {modes:#o}")

    def test_ctrl_z_stops_it_and_fg_gives_the_editor_back(self):
        # Two stops on one line: the terminal sane at each, the editor's
        # modes back after each fg, and the line drawn again; so too where
        # the parent left SIGCONT ignored, for going on is the program's to
        # hear.
        for name, before in (("as started", None),
                             ("SIGCONT ignored", lambda: signal.signal(signal.SIGCONT, signal.SIG_IGN))):
            with self.subTest(name):
                job = self.start_job(before)
                terminal = job.terminal
                for typed in (b"5", b"56"):
                    terminal.type(typed[-1:])
                    terminal.read_until(typed)
                    terminal.type(b"\x1a")
                    job.stopped_with_the_terminal_sane(self)
                    drawn = terminal.seen.count(typed)
                    job.foreground()
                    terminal.read_until(typed, times=drawn + 1)  # the line drawn again
                terminal.type(b"7\r")
                terminal.read_until(b"567 =3^4*7")
                self.assertEqual(job.quit(), b"0")

    def test_a_stop_from_outside_then_fg_gives_the_editor_back(self):
        # SIGSTOP mid-line, which no program can catch; the shell then sets
        # the terminal's modes, every mode word of them as bash does, or
        # the local ones alone (ICANON and ECHO), and fg: the program must
        # notice either and edit the line in its own modes again, the
        # terminal echoing nothing itself.
        def every_word(modes, found):
            return found

        def local_only(modes, found):
            modes[3] |= termios.ICANON | termios.ECHO
            return modes

        for name, restore in (("every mode word", every_word), ("the local modes", local_only)):
            with self.subTest(name):
                job = self.start_job()
                terminal = job.terminal
                terminal.type(b"1")
                terminal.read_until(PROMPT_UTF8 + b"\r\n1")
                os.kill(job.pid, signal.SIGSTOP)
                job.stopped()
                modes = termios.tcgetattr(terminal.master)
                termios.tcsetattr(terminal.master, termios.TCSANOW, restore(modes, terminal.found))
                job.foreground()
                shown = len(terminal.seen)
                terminal.type(b"2\x1b[D3\r")
                terminal.read_until(b"132 =2^2*3*11")
                self.assertNotIn(b"^[", terminal.seen[shown:], "the terminal echoed the keys itself")
                self.assertEqual(job.quit(), b"0")

    def test_a_stopped_job_sent_to_the_background_ends_on_sigterm(self):
        job = self.start_job()
        terminal = job.terminal
        job.to_the_background()
        modes = termios.tcgetattr(terminal.master)[3]
        self.assertTrue(sane(modes), f"a job in the background set the terminal to {modes:#o}")
        os.kill(job.pid, signal.SIGTERM)
        self.assertEqual(job.expect(b"killed"), b"%d" % signal.SIGTERM)
        self.assertEqual(terminal.finish()[0], 128 + signal.SIGTERM)

    def test_a_stop_taken_in_the_background_keeps_the_editors_modes(self):
        # Ctrl-Z, bg, a stop sent while in the background, where the
        # terminal is the shell's, then fg: the line is edited again with
        # the editor's own modes, not with the shell's.
        job = self.start_job()
        terminal = job.terminal
        terminal.type(b"1")
        terminal.read_until(PROMPT_UTF8 + b"\r\n1")
        job.to_the_background()
        os.kill(job.pid, signal.SIGTSTP)
        job.stopped()
        job.foreground()
        terminal.type(b"2\x1b[D3\r")
        terminal.read_until(b"132 =2^2*3*11")
        self.assertEqual(job.quit(), b"0")

    def test_a_job_stopped_by_its_read_in_the_background_ends_on_a_kill(self):
        # As in bash: Ctrl-Z, bg, a key typed, and the job stops on
        # SIGTTIN; kill %1 sends SIGTERM, then SIGCONT.
        job = self.start_job()
        terminal = job.terminal
        job.to_the_background()
        terminal.type(b"4\n")
        job.stopped_with_the_terminal_sane(self, sent=signal.SIGTTIN)
        os.kill(job.pid, signal.SIGTERM)
        job.command("bg")
        self.assertEqual(job.expect(b"killed", timeout=10), b"%d" % signal.SIGTERM)

    def test_closing_the_window_ends_it_by_sighup(self):
        check_closed_windows(self, self.start_job)

    def test_a_stop_at_any_point_of_a_paste_gives_the_editor_back(self):
        job = self.start_job()
        terminal = job.terminal
        for delay in (0, 0.001, 0.003, 0.01, 0.03):
            with self.subTest(delay=delay):
                terminal.type(b"1" * 3000)
                time.sleep(delay)
                os.killpg(job.pid, signal.SIGTSTP)
                job.stopped()
                job.foreground()
                terminal.type(b"\x15")  # Ctrl-U: the line emptied for the next round
        terminal.type(b"6\r")
        terminal.read_until(b"6 =2*3")
        self.assertEqual(job.quit(), b"0")

    def test_a_sigcont_with_no_stop_draws_nothing(self):
        # kill -CONT mid-line, three times: nothing was stopped and nothing
        # took the terminal, so nothing is drawn again at the cursor; the
        # line goes on being edited as it stands.
        terminal = self.start_editing()
        terminal.type(b"12")
        terminal.read_until(PROMPT_UTF8 + b"\r\n12")
        shown = len(terminal.seen)
        for _ in range(3):
            terminal.process.send_signal(signal.SIGCONT)
            time.sleep(0.1)
        terminal.pump(0.2)
        self.assertEqual(bytes(terminal.seen[shown:]), b"", "a SIGCONT drew on the screen")
        terminal.type(b"3\x1b[D4\r")
        terminal.read_until(b"1243 =11*113")
        self.assertEqual(terminal.quit()[0], 0)

    def test_a_discarded_stop_keeps_the_editor(self):
        # The session's leader, as under tmux or ssh: the kernel discards
        # the stop, and the line goes on being edited, with nothing drawn
        # again, for nothing else had the screen.
        terminal = self.start_editing()
        terminal.type(b"1")
        terminal.read_until(PROMPT_UTF8 + b"\r\n1")
        shown = len(terminal.seen)
        terminal.type(b"\x1a")
        time.sleep(0.2)
        terminal.wait_for_editing(timeout=5)
        terminal.pump(0.2)
        self.assertEqual(bytes(terminal.seen[shown:]), b"", "a discarded stop drew on the screen")
        terminal.type(b"2\x1b[D3\r")
        terminal.read_until(b"132 =2^2*3*11")
        self.assertEqual(terminal.quit()[0], 0)

    def test_home_end_and_delete_work_under_a_term_that_names_other_keys(self):
        # xterm-256color's terminfo names Home and End \eOH and \eOF, and
        # vt100's names neither, nor Delete: a TERM left over from another
        # terminal, as inside tmux, must not turn the keys into text.
        homes = (b"\x1b[1~", b"\x1b[H", b"\x1bOH", b"\x1b[7~")
        ends = (b"\x1b[4~", b"\x1b[F", b"\x1bOF", b"\x1b[8~")
        for term in ("xterm-256color", "vt100"):
            for home, end in zip(homes, ends):
                with self.subTest(term=term, home=home, end=end):
                    terminal = self.start(env=dict(locale_env(LANG="C.UTF-8"), TERM=term))
                    terminal.read_until(PROMPT_UTF8)
                    terminal.wait_for_editing()
                    terminal.type(b"1234" + home + b"7" + end + b"1\r")
                    terminal.read_until(b"712341 =3^3*7*3769")
                    terminal.type(b"9125\x01\x1b[3~\r")  # Ctrl-A, then Delete
                    terminal.read_until(b"125 =5^3")
                    self.assertEqual(terminal.quit()[0], 0)

    def test_undecodable_and_c1_bytes_arrive_as_a_pipe_carries_them(self):
        cases = [
            (b"1\xff2", b"1 =1"),
            (b"12\xc3", b"12 =2^2*3"),
            (b"7\xe3\x81", b"7 =7"),
            (b"12\xc2\x883", b"12 =2^2*3"),
            (b"12\xc2\x9f3", b"12 =2^2*3"),
            (b"1\xc3\xe3\x81\x82", b"1 =1"),
        ]
        for typed, product in cases:
            with self.subTest(typed=typed):
                terminal = self.start_editing()
                terminal.type(typed + b"\r")
                screen = terminal.read_until(PROMPT_UTF8, times=2)
                self.assertIn(product, screen)
                self.assertEqual(terminal.quit()[0], 0)

    def test_a_typed_character_is_echoed_as_itself(self):
        terminal = self.start_editing()
        terminal.type("3あ".encode())
        terminal.read_until(PROMPT_UTF8 + "\r\n3あ".encode())
        terminal.type(b"\r")
        terminal.read_until(b"3 =3")
        self.assertEqual(terminal.quit()[0], 0)

    def test_ctrl_d_typed_during_a_query_ends_the_session(self):
        if SLOW is None:
            self.skipTest("no slowed build given")
        terminal = self.start(argv=[SLOW], env=locale_env(LANG="C.UTF-8", SOINSU_FACTORIZE_MS="1500"))
        terminal.read_until(PROMPT_UTF8)
        terminal.wait_for_editing()
        terminal.type(b"12\r")
        terminal.read_until(texts.PROGRESS.rstrip("\n").encode("utf-8"))
        waits_in_a_sleep(terminal.process.pid)  # the slowed step, for longer than a key takes
        terminal.type(b"\x04")
        status, screen, modes = terminal.finish()
        self.assertEqual(status, 0)
        self.assertEqual(screen.count(PROMPT_UTF8), 2, screen)  # no query after the one typed
        self.assertTrue(sane(modes))

    def test_standard_output_a_pipe_gets_a_sessions_bytes(self):
        master, slave = os.openpty()
        try:
            process = subprocess.Popen([SOINSU], stdin=slave, stdout=subprocess.PIPE, env=locale_env(LANG="C.UTF-8"))
            os.write(master, b"12\r0\r")
            stdout, _ = process.communicate(timeout=30)
        finally:
            os.close(slave)
            os.close(master)
        expected = texts.PROMPT + texts.answered(12) + texts.PROGRESS
        self.assertEqual((process.returncode, stdout), (0, expected.encode("cp932")))

    def setUp(self):
        if not LINE_EDITING and self._testMethodName in LINE_EDITING_ONLY:
            self.skipTest("this build has no line editing (libedit was not found)")


# What the line editor alone is there for; a build without it reads the
# terminal in its canonical mode, which keeps these promises by itself.
LINE_EDITING_ONLY = {
    "test_window_resized_while_reading", "test_ctrl_z_stops_it_and_fg_gives_the_editor_back",
    "test_a_stopped_job_sent_to_the_background_ends_on_sigterm",
    "test_a_stop_at_any_point_of_a_paste_gives_the_editor_back", "test_a_discarded_stop_keeps_the_editor",
    "test_undecodable_and_c1_bytes_arrive_as_a_pipe_carries_them",
    "test_a_typed_character_is_echoed_as_itself", "test_ctrl_d_typed_during_a_query_ends_the_session",
    "test_a_job_stopped_by_its_read_in_the_background_ends_on_a_kill", "test_closing_the_window_ends_it_by_sighup",
    "test_a_signal_while_the_output_is_held_ends_it_at_once",
    "test_home_end_and_delete_work_under_a_term_that_names_other_keys",
}


class FileSizeLimit(unittest.TestCase):
    def test_a_write_past_the_limit_is_a_write_error(self):
        limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (300, 300))  # noqa: E731
        with tempfile.TemporaryFile() as sink:
            result = subprocess.run(
                [SOINSU], input=b"12\n" * 10, stdout=sink, stderr=subprocess.PIPE, preexec_fn=limit,
                env=dict(NO_LOCALE, LC_ALL="C"), timeout=30,
            )
            sink.seek(0)
            written = sink.read()
        self.assertEqual((result.returncode, result.stderr), (1, b"soinsu: write error: File too large\n"))
        session = texts.PROMPT + texts.answered(12) * 10
        self.assertLessEqual(len(written), 300)
        self.assertTrue(session.encode("cp932").startswith(written), written)


class Traced(unittest.TestCase):
    def setUp(self):
        if STRACE is None:
            self.skipTest("strace not given")

    def test_interrupted_and_refused_reads_of_the_terminal_change_nothing(self):
        # Every second read of the terminal fails, as a signal or a
        # non-blocking terminal would make it fail; the line still arrives.
        for failure in ("EINTR", "EAGAIN"):
            with self.subTest(failure=failure):
                terminal = Pty(
                    [STRACE, "-o", "/dev/null", "-P", "{tty}", "-e", f"inject=read:error={failure}:when=1+2", SOINSU],
                    locale_env(LANG="C.UTF-8", ASAN_OPTIONS="detect_leaks=0"),  # LeakSanitizer cannot run traced
                )
                self.addCleanup(terminal.close)
                terminal.read_until(PROMPT_UTF8)
                assert_goes_on_and_ends(self, terminal)

    def test_a_signal_during_the_read_of_a_lines_last_key_ends_it(self):
        # Every read of the terminal returns 0.4 s late; SIGTERM comes
        # while the Return, or the Ctrl-D, is being read, and must end the
        # program by itself: not as 0 would, nor at the next prompt.
        for before, last in ((b"0", b"\r"), (b"", b"\x04"), (b"12", b"\r")):
            with self.subTest(typed=before + last):
                terminal = Pty(
                    [STRACE, "-o", "/dev/null", "-P", "{tty}", "-e", "inject=read:delay_exit=400000", SOINSU],
                    locale_env(LANG="C.UTF-8", ASAN_OPTIONS="detect_leaks=0"),
                )
                self.addCleanup(terminal.close)
                terminal.read_until(PROMPT_UTF8)
                terminal.wait_for_editing()
                if before:
                    terminal.type(before)
                    terminal.read_until(PROMPT_UTF8 + b"\r\n" + before)
                terminal.type(last)
                time.sleep(0.15)
                os.kill(child_of(terminal.process), signal.SIGTERM)
                status, screen, modes = terminal.finish()
                self.assertEqual(status, -signal.SIGTERM)
                self.assertNotIn(b"=2^2*3", screen)
                self.assertTrue(sane(modes), f"the terminal was left in {modes:#o}")

    def test_a_signal_at_any_call_of_a_session_leaves_the_terminal_as_found(self):
        sweep_signals(self, STRACE, SOINSU, SWEEPS["native"])

    def test_failed_close_of_the_help_is_reported(self):
        with tempfile.TemporaryDirectory() as scratch:
            out_path = os.path.join(scratch, "out")
            with open(out_path, "wb") as sink:
                result = subprocess.run(
                    [STRACE, "-o", "/dev/null", "-P", out_path, "-e", "inject=close:error=EIO", SOINSU, "--help"],
                    stdout=sink, stderr=subprocess.PIPE, timeout=30,
                    # LeakSanitizer cannot run under a tracer.
                    env=dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"),
                )
        self.assertEqual((result.returncode, result.stderr), (1, b"soinsu: write error: Input/output error\n"))


class Shimmed(unittest.TestCase):
    """Moments made to happen every time by the preloaded shim."""

    def setUp(self):
        if SHIM is None:
            self.skipTest("no shim given")

    def shimmed_env(self, **variables):
        env = locale_env(LANG="C.UTF-8", LD_PRELOAD=SHIM, **variables)
        env["ASAN_OPTIONS"] += ":verify_asan_link_order=0"  # the shim is preloaded before it
        return env

    def test_a_signal_cutting_a_setting_of_the_modes_short_leaves_them_as_found(self):
        # SIGTERM during each tcsetattr in turn that waits for the output
        # to drain, the editor's own among them as each line begins and
        # ends, which then fails with the modes not set, as a libedit that
        # does not try again leaves them: the program ends by SIGTERM, the
        # terminal as it was found, whatever the editor left.
        cut = 0
        for cut in range(1, 30):
            status, _, as_found, seen = typed_session(
                self, [SOINSU], self.shimmed_env(SOINSU_SHIM_SIGTERM_IN_DRAIN=str(cut)))
            if status == 0:
                break  # past the session's last such setting
            with self.subTest(cut=cut):
                self.assertEqual(status, -signal.SIGTERM, seen)
                self.assertTrue(as_found, f"the terminal's modes are not as they were found: {seen}")
        self.assertGreater(cut, 4, "fewer settings cut short than the editor makes for two lines")

    def test_a_failed_put_back_is_made_again(self):
        # The first tcsetattr at once (TCSANOW) fails with EINTR: the one
        # that puts the terminal back for SIGTERM, which must try again.
        terminal = Pty([SOINSU], self.shimmed_env(SOINSU_SHIM_FAIL_TCSANOW="1"))
        self.addCleanup(terminal.close)
        terminal.read_until(PROMPT_UTF8)
        terminal.wait_for_editing()
        terminal.type(b"12")
        terminal.read_until(PROMPT_UTF8 + b"\r\n12")
        terminal.process.send_signal(signal.SIGTERM)
        status, _, modes = terminal.finish()
        self.assertEqual(status, -signal.SIGTERM)
        self.assertTrue(sane(modes), f"the terminal was left in {modes:#o}")

    def test_a_stop_during_the_read_of_a_lines_last_key_comes_before_the_answer(self):
        # Each read of the terminal returns 0.4 s after it has its key:
        # Ctrl-Z comes while the Return is read, and the job must stop
        # before 12 is answered, then answer it once it goes on.
        job = Job(self, SOINSU, self.shimmed_env(SOINSU_SHIM_READ_DELAY_MS="400"))
        terminal = job.terminal
        terminal.read_until(PROMPT_UTF8)
        terminal.wait_for_editing()
        terminal.type(b"12\r")
        terminal.read_until(PROMPT_UTF8 + b"\r\n12")
        time.sleep(0.1)
        terminal.type(b"\x1a")
        job.stopped()
        self.assertNotIn(b"=2^2*3", terminal.seen, "answered before the stop")
        job.foreground()
        terminal.read_until(b"12 =2^2*3")
        self.assertEqual(job.quit(), b"0")


if __name__ == "__main__":
    SOINSU = os.path.abspath(sys.argv.pop(1))
    while len(sys.argv) > 2 and sys.argv[1] in ("--slow", "--strace", "--shim"):
        option, value = sys.argv[1:3]
        del sys.argv[1:3]
        if option == "--slow":
            SLOW = os.path.abspath(value)
        elif option == "--strace":
            STRACE = value
        else:
            SHIM = os.path.abspath(value)
    if len(sys.argv) > 1 and sys.argv[1] == "--no-line-editing":
        LINE_EDITING = False
        del sys.argv[1]
    unittest.main(verbosity=2)
