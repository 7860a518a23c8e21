"""The harness of the tests that drive a program on a pseudo-terminal of
their own: the pty (Pty), a job under job_shell.py (Job), a typed session,
the sweeps of a signal at every system call of one (sweep_signals, SWEEPS),
and the checks that the native program and the npm command under node
share (the character sets, a closed window). pty_promises.py holds the
native program's tests, tests/web/node_terminal.py node's.
"""

import concurrent.futures
import errno
import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

import texts
from sessions import locale_installed

PROMPT_UTF8 = texts.INSTRUCTION.rstrip("\n").encode("utf-8")
PROMPT_SJIS = texts.INSTRUCTION.rstrip("\n").encode("cp932")
# No locale at all, as in many containers and ssh sessions.
NO_LOCALE = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}


# The faults that the tests send are the program's to take, even before
# its handlers are in place, and not AddressSanitizer's to report.
SENT_FAULTS = ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0"


def locale_env(**variables):
    env = dict(NO_LOCALE, TERM="xterm", **variables)
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + SENT_FAULTS
    return env


# Every signal whose default action ends a process and that a process can
# catch, but SIGXFSZ, which soinsu ignores so that a write past the limit
# fails: the real-time ones, and the faults, sent as a shell user sends them.
CATCHABLE_ENDING_SIGNALS = [
    number for number in signal.valid_signals()
    if number not in (signal.SIGKILL, signal.SIGXFSZ, signal.SIGCHLD, signal.SIGCONT, signal.SIGURG,
                      signal.SIGWINCH, signal.SIGSTOP, signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU)
]


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"SIGRTMIN+{number - signal.SIGRTMIN}"


# Terminals whose character set is not UTF-8, and Python's codec for the
# bytes they must get: the messages converted where the set holds them
# all, else the Shift_JIS bytes of a pipe. Not installed, each locale's
# name says what its terminal reads.
CHARSETS = [
    ("en_US.ISO-8859-1", "cp932"),
    ("ru_RU.KOI8-R", "cp932"),
    ("en_US.US-ASCII", "cp932"),
    ("zh_CN.GB18030", "gb18030"),
    ("zh_CN.GBK", "gbk"),
    ("zh_CN.GB2312", "cp932"),  # it lacks 終
    ("ja_JP.ISO-2022-JP", "iso2022_jp"),
    ("ja_JP.EUC-JP", "euc_jp"),
]


def check_charsets(test, soinsu):
    """The messages of a session (12, then 0) in each of CHARSETS, and a
    refusal asked for in Japanese in each."""
    for name, codec in CHARSETS:
        with test.subTest(locale=name):
            if locale_installed(name):
                test.skipTest(f"{name} is installed here, and its lines are edited")
            terminal = Pty([soinsu], locale_env(LANG=name))
            test.addCleanup(terminal.close)
            prompt = texts.PROMPT.encode(codec).replace(b"\n", b"\r\n")
            terminal.read_until(prompt)
            terminal.type(b"12\r")
            terminal.read_until(prompt[-8:], times=2)
            status, screen, _ = terminal.quit()
            expected = texts.PROMPT + "12\n" + texts.answered(12) + "0\n" + texts.PROGRESS
            test.assertEqual((status, screen), (0, expected.encode(codec).replace(b"\n", b"\r\n")))
            refusal = subprocess.run(
                [soinsu, "x"], stdin=subprocess.DEVNULL, capture_output=True, timeout=30,
                env=locale_env(LANG=name, LANGUAGE="ja:en"),
            )
            test.assertEqual(refusal.returncode, 1)
            test.assertTrue(refusal.stderr.startswith(b"soinsu: 'x' "), refusal.stderr)


class Pty:
    """A program on a new pty, which is its controlling terminal unless
    controlling is False."""

    def __init__(self, argv, env, before=None, nonblocking=False, pass_fds=(), controlling=True, window=(24, 80)):
        """argv may name the pty's own device as "{tty}"; window is its
        rows and columns."""
        self.master, slave = os.openpty()
        argv = [part.replace("{tty}", os.ttyname(slave)) for part in argv]
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", *window, 0, 0))
        if nonblocking:
            os.set_blocking(slave, False)  # the open file that the program inherits
        self.found = termios.tcgetattr(self.master)  # the modes the program will find

        def child():
            os.setsid()
            if controlling:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if before:
                before()

        self.process = subprocess.Popen(
            argv, stdin=slave, stdout=slave, stderr=slave, env=env, preexec_fn=child, close_fds=True,
            pass_fds=pass_fds,
        )
        os.close(slave)
        self.seen = bytearray()

    def read_until(self, wanted, times=1, timeout=30):
        """Reads the screen until wanted has been shown times times."""
        deadline = time.monotonic() + timeout
        while self.seen.count(wanted) < times:
            if time.monotonic() > deadline:
                raise AssertionError(f"{wanted!r} never came; the screen: {bytes(self.seen)!r}")
            if not self.pump(0.05):
                raise AssertionError(f"the screen closed before {wanted!r}: {bytes(self.seen)!r}")
        return bytes(self.seen)

    def pump(self, wait):
        """Reads what is there within wait seconds; False once it has ended."""
        if self.master is None:
            return False
        ready, _, _ = select.select([self.master], [], [], wait)
        if ready:
            try:
                chunk = os.read(self.master, 65536)
            except OSError as error:
                if error.errno == errno.EIO:
                    return False
                raise
            if not chunk:
                return False
            self.seen += chunk
        return True

    def type(self, keys):
        os.write(self.master, keys)

    def wait_for_editing(self, timeout=30):
        """Waits until the line editor has the terminal in its own modes:
        a control key typed before that is the terminal's, not the editor's.
        No event tells a change of a terminal's modes to its master (packet
        mode reports one only under EXTPROC, which changes the line
        discipline under test), so the modes are read until they change."""
        deadline = time.monotonic() + timeout
        while termios.tcgetattr(self.master)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError("the line editor never took the terminal")
            time.sleep(0.01)

    def quit(self):
        """Types 0, which ends the session; returns what finish returns."""
        self.type(b"0\r")
        return self.finish()

    def finish(self, timeout=30):
        """Waits for the end; returns the status, the screen and the modes."""
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            self.pump(0.05)
        status = self.process.wait(timeout=5)
        while self.pump(0.05):
            pass
        modes = termios.tcgetattr(self.master)[3]
        return status, bytes(self.seen), modes

    def hang_up(self):
        """Closes the pty's master side, as closing a terminal's window does."""
        os.close(self.master)
        self.master = None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.master is not None:
            os.close(self.master)


def waits_in(pid, wchans, what, timeout=10):
    """Waits until process pid sleeps in one of the kernel's functions
    wchans (what it waits for, to name); no event tells it, so its state
    is read until it is so."""
    deadline = time.monotonic() + timeout
    while True:
        with open(f"/proc/{pid}/stat") as stat, open(f"/proc/{pid}/wchan") as wchan:
            if stat.read().rsplit(")", 1)[1].split()[0] == "S" and wchan.read() in wchans:
                return
        if time.monotonic() > deadline:
            raise AssertionError(f"process {pid} never came to wait {what}")
        time.sleep(0.001)


def waits_for_a_key(pid, timeout=10):
    """Waits until process pid is blocked in its wait for a key (poll or
    ppoll), as a job gone on in the background comes to be."""
    waits_in(pid, ("do_sys_poll",), "for a key", timeout)


def waits_to_write(pid, timeout=10):
    """Waits until process pid is blocked in a write to its terminal, as
    one is while Ctrl-S holds the output."""
    waits_in(pid, ("wait_woken", "n_tty_write"), "to write", timeout)


def waits_in_a_sleep(pid, timeout=10):
    """Waits until process pid sleeps (nanosleep), as the slowed build
    does in its factoring step."""
    waits_in(pid, ("hrtimer_nanosleep", "do_nanosleep"), "in a sleep", timeout)


def typed_session(test, argv, env):
    """Runs a session that answers 12 and ends on 0, typing each line once
    the editor has the terminal, and stopping wherever the program ends;
    returns the status, whether 12 was answered, whether the terminal's
    modes are back as found, and what was seen, to show."""
    terminal = Pty(argv, env)
    test.addCleanup(terminal.close)
    found = terminal.found
    for prompts, keys in ((1, b"12\r"), (2, b"0\r")):
        while terminal.seen.count(PROMPT_UTF8) < prompts and terminal.pump(0.02):
            pass
        while terminal.process.poll() is None and termios.tcgetattr(terminal.master)[3] & termios.ICANON:
            terminal.pump(0.01)
        if terminal.process.poll() is not None:
            break
        terminal.type(keys)
    status, screen, _ = terminal.finish()
    left = termios.tcgetattr(terminal.master)[:4]
    seen = f"the screen ending {screen[-120:]!r}, the modes {left} against {found[:4]}"
    return status, b"12 =2^2*3" in screen, left == found[:4], seen


# The sweeps of a signal sent at the N-th call of each system call of a
# typed session where a signal can matter: for the native program, at
# every N of the session, an ending signal, a fault and a resize; for the
# npm command under node, whose own terminal layer is JavaScript on node's
# event loop, SIGTERM, SIGHUP and SIGINT, which a user sends, and SIGABRT,
# of the faults the one it catches (node keeps the others), at every N
# from the read of the last line on, where node ends (the layer's end is
# its own code, and what differs from the native program's), and at
# every fourth N before it, which passes through each
# phase of a line (its modes set, a key read and echoed, the line handed
# on) in each of the session's two lines.
SWEEPS = {
    "native": {
        "calls": ("ioctl", "read", "write", "ppoll", "poll", "rt_sigprocmask"),
        "signals": (signal.SIGTERM, signal.SIGILL, signal.SIGWINCH),
        "every_before": 1,
    },
    "node": {
        "calls": ("ioctl", "write", "epoll_pwait", "read"),
        "signals": (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGABRT),
        "every_before": 4,
        # node_terminal.js's one moment a signal is lost, the terminal as
        # found all the same (its rule 2 says why): after the event loop's
        # last look for events and before the signal's default action is
        # back, as the program ends.
        "lost_at_the_end": True,
        # And from the last line's read on alone, SIGTERM at each setting
        # of a signal's action: where the end puts each default action
        # back, one a turn of the loop.
        "at_the_end": {"calls": ("rt_sigaction",), "signals": (signal.SIGTERM,)},
    },
}


def between_last_look_and_default(traced, name):
    """Whether the trace shows the signal named delivered after the event
    loop's last look for events (epoll_pwait) before the signal's default
    action was put back, and before that, in a stretch that puts back no
    other signal's default action: the layer gives back one a turn of the
    loop, a look for events before each, so that stretch is all the design
    leaves a signal to be lost in."""
    lines = traced.splitlines()
    delivered = [n for n, line in enumerate(lines) if line.startswith(f"--- {name} ")]
    put_back = [n for n, line in enumerate(lines) if line.startswith(f"rt_sigaction({name}, {{sa_handler=SIG_DFL")]
    if not delivered or not put_back or put_back[-1] < delivered[0]:
        return False
    looks = [n for n, line in enumerate(lines[: put_back[-1]]) if line.startswith("epoll_pwait(")]
    if not looks or looks[-1] > delivered[0]:
        return False
    stretch = lines[looks[-1] + 1 : put_back[-1]]
    return not any(line.startswith("rt_sigaction(") and "sa_handler=SIG_DFL" in line for line in stretch)


# The read of the last line's 0: alone, as libedit reads a key, or with
# its Return, as node reads what came.
LAST_LINE_READ = re.compile(r'^read\(\d+, "0(\\r)?",')


def traced_session(test, strace, soinsu, *strace_options):
    """typed_session under strace with the options given."""
    return typed_session(test, [strace, *strace_options, soinsu],
                         locale_env(LANG="C.UTF-8", ASAN_OPTIONS="detect_leaks=0"))


def sweep_signals(test, strace, soinsu, sweep):
    """Sends each signal of the sweep at the N-th call of each of its
    calls, the N counted from a traced run of the session itself, so that
    the sweep follows the code. Wherever it comes (the editor's modes set
    or not yet noted, a key half read, an answer half written, the program
    ending), the signal ends the program by itself, or a resize changes
    nothing, and the terminal's modes are back as they were found."""
    at_the_end = sweep.get("at_the_end", {"calls": (), "signals": ()})
    with tempfile.NamedTemporaryFile() as trace:
        status, answered, _, _ = traced_session(test, strace, soinsu, "-o", trace.name, "-e",
                                                "trace=" + ",".join(sweep["calls"] + at_the_end["calls"]))
        test.assertEqual((status, answered), (0, True))
        with open(trace.name) as traced:
            made = [line for line in traced if "(" in line]
    calls = [line.split("(", 1)[0] for line in made]
    last_line = [n for n, line in enumerate(made) if LAST_LINE_READ.match(line)]
    test.assertGreater(calls.count("ioctl"), 10)
    test.assertEqual(len(last_line), 1, "the read of the last line, 0")
    runs = []
    for call in sweep["calls"]:
        before_last = calls[: last_line[0]].count(call)
        for n in range(1, calls.count(call) + 1):
            if n > before_last or n % sweep["every_before"] == 0:
                runs += [(call, n, sent) for sent in sweep["signals"]]
    for call in at_the_end["calls"]:
        before_last = calls[: last_line[0]].count(call)
        for n in range(before_last + 1, calls.count(call) + 1):
            runs += [(call, n, sent) for sent in at_the_end["signals"]]

    # A session may make a few calls fewer than the one counted (a
    # sanitizer's own reads at exit, on a busy machine): each run's trace
    # says whether its signal was sent, and one not sent must be past the
    # calls that run made, the session then ending as typed.
    def run(case):
        call, n, sent = case
        name = signal.Signals(sent).name
        looked_at = ["epoll_pwait", "rt_sigaction"] if sweep.get("lost_at_the_end") else []
        traced_calls = ",".join(dict.fromkeys([call] + looked_at))
        with tempfile.NamedTemporaryFile(mode="r") as trace:
            result = traced_session(test, strace, soinsu, "-o", trace.name, "-e", f"trace={traced_calls}",
                                    "-e", f"inject={call}:signal={name}:when={n}")
            traced = trace.read()
        made = sum(1 for line in traced.splitlines() if line.startswith(call + "("))
        lost = sweep.get("lost_at_the_end", False) and between_last_look_and_default(traced, name)
        return case, result, f"--- {name} {{si_signo={name}, si_code=SI_KERNEL" in traced, made, lost

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for (call, n, sent), (status, answered, as_found, seen), sent_at_all, made, lost in pool.map(run, runs):
            with test.subTest(call=call, n=n, signal=signal.Signals(sent).name):
                if lost and status == 0:
                    pass  # the program's own status, as the signal came too late for node to hand on
                elif sent == signal.SIGWINCH or not sent_at_all:
                    test.assertTrue(sent_at_all or made < n, f"not sent at call {n} of {made}: {seen}")
                    test.assertEqual((status, answered), (0, True), seen)
                else:
                    test.assertEqual(status, -sent, seen)
                test.assertTrue(as_found, f"the terminal's modes are not as they were found: {seen}")


def child_of(process):
    """The one child of process (soinsu, under sh or strace)."""
    with open(f"/proc/{process.pid}/task/{process.pid}/children") as listed:
        children = listed.read().split()
    assert len(children) == 1, children
    return int(children[0])


class Job:
    """soinsu as a job of job_shell.py, the leader of the pty's session: in
    a foreground process group of its own, which a stop stops."""

    def __init__(self, test, soinsu, env, before=None):
        """before runs in the shell before it starts, and so for soinsu too
        (a signal it ignores, soinsu finds ignored)."""
        commands, self.commands = os.pipe()
        self.reports, reported = os.pipe()
        shell = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_shell.py")
        self.terminal = Pty([sys.executable, shell, str(commands), str(reported), soinsu], env,
                            before=before, pass_fds=(commands, reported))
        os.close(commands)
        os.close(reported)
        test.addCleanup(self.close)
        self.pending = b""
        self.pid = int(self.expect(b"started"))

    def expect(self, what, timeout=30):
        """Waits for the shell's next report, which must be what; returns
        the rest of its line. The screen is read meanwhile."""
        word, rest = self.next_report(what, timeout)
        if word != what:
            raise AssertionError(f"the shell reported {word + b' ' + rest!r}, not {what!r}")
        return rest

    def next_report(self, what=b"a report", timeout=30):
        """Waits for the shell's next report; returns its word and the rest."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            if time.monotonic() > deadline:
                raise AssertionError(f"the shell never reported {what!r}; the screen: {bytes(self.terminal.seen)!r}")
            ready, _, _ = select.select([self.reports], [], [], 0.02)
            if ready:
                chunk = os.read(self.reports, 4096)
                if not chunk:
                    raise AssertionError(f"the shell ended before {what!r}")
                self.pending += chunk
            self.terminal.pump(0)
        line, self.pending = self.pending.split(b"\n", 1)
        word, _, rest = line.partition(b" ")
        return word, rest

    def command(self, word):
        os.write(self.commands, word.encode() + b"\n")

    def state(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]

    def stopped(self):
        """Waits for the stop's report; checks that the job is stopped."""
        report = self.expect(b"stopped")
        assert self.state() == "T", f"reported stopped, but in state {self.state()}"
        return report

    def foreground(self):
        """Brings the stopped job back, and waits for the editor to have
        the terminal again."""
        self.command("fg")
        self.terminal.wait_for_editing(timeout=10)

    def to_the_background(self):
        """Stops the job with Ctrl-Z and lets it go on in the background."""
        self.terminal.type(b"\x1a")
        self.stopped()
        self.command("bg")
        waits_for_a_key(self.pid)

    def stopped_with_the_terminal_sane(self, test, sent=signal.SIGTSTP):
        """Waits for the stop by sent; checks that the terminal is the
        shell's again, canonical and echoing."""
        test.assertEqual(self.stopped(), b"%d" % sent)
        modes = termios.tcgetattr(self.terminal.master)[3]
        test.assertTrue(sane(modes), f"stopped with the terminal in {modes:#o}")

    def quit(self):
        """Types 0, which ends the session; returns the shell's report of the exit."""
        self.terminal.type(b"0\r")
        return self.expect(b"exited")

    def close(self):
        os.close(self.commands)
        os.close(self.reports)
        self.terminal.close()


def sane(modes):
    return bool(modes & termios.ICANON) and bool(modes & termios.ECHO)


def assert_goes_on_and_ends(test, terminal):
    """Checks that the session at its prompt answers 12, then ends on 0
    with status 0 and the terminal sane."""
    terminal.type(b"12\r")
    terminal.read_until(b"12 =2^2*3")
    status, _, modes = terminal.quit()
    test.assertEqual(status, 0)
    test.assertTrue(sane(modes))


def check_history_keeps_the_newest(test, terminal, kept=1000):
    """Types 2 to kept + 2, kept + 1 lines, into the session at terminal,
    the line editor holding it, and then Up Up Return: once the lines typed
    are as many as are kept, a new one drops the oldest, so Up Up is the
    line before the last, kept + 1. Ends the session with 0."""
    last = kept + 2
    for first in range(2, last + 1, 50):
        numbers = range(first, min(first + 50, last + 1))
        terminal.type(b"".join(b"%d\r" % number for number in numbers))
        terminal.read_until(b"\n%d =" % numbers[-1])
    terminal.read_until(PROMPT_UTF8, times=last)
    terminal.type(b"\x1b[A\x1b[A\r")
    terminal.read_until(PROMPT_UTF8, times=last + 1)
    status, screen, _ = terminal.quit()
    test.assertEqual(status, 0)
    answered = re.findall(rb"\n(\d+) =", screen)
    test.assertEqual(answered[-1], b"%d" % (kept + 1), "Up Up after the lines typed")


def check_ended_mid_line(test, start, cases):
    """Each case is the keys that end the program, or None, and the signal
    it must end by: 12 typed into the line of a session start() begins,
    then the keys typed or the signal sent to the program. It must end by
    that signal, the terminal sane."""
    for keys, number in cases:
        with test.subTest(signal=signal_name(number), keys=keys):
            terminal = start()
            terminal.read_until(PROMPT_UTF8)
            terminal.wait_for_editing()
            terminal.type(b"12")
            terminal.read_until(PROMPT_UTF8 + b"\r\n12")
            if keys:
                terminal.type(keys)
            else:
                terminal.process.send_signal(number)
            status, _, modes = terminal.finish()
            test.assertEqual(status, -number)
            test.assertTrue(sane(modes), f"the terminal was left in {modes:#o}")


def check_closed_windows(test, start_job, attempts=10):
    """The shell, told of the hang-up, sends SIGHUP on to its job, as bash
    does, a moment after the job's read of the terminal has failed: the
    job must end by it, and so too when the shell sends it on 100 ms late
    (start_job's keywords are the job's environment). On a busy machine
    the kernel can hold the shell's SIGHUP back until the job has ended;
    the job must then have given it its second, and ended by the failed
    read, status 1. Each attempt says which came, so none needs a vote: a
    job that ends by its failed read while the SIGHUP is on its way fails
    the first, one that does not wait for it the second."""
    late = [{}] * attempts + [{"JOB_SHELL_HANG_UP_DELAY_MS": "100"}] * 2
    for attempt, variables in enumerate(late):
        with test.subTest(attempt=attempt, **variables):
            job = start_job(**variables)
            if attempt % 2:
                job.terminal.type(b"12")
                job.terminal.read_until(b"12")
            job.terminal.hang_up()
            closed = time.monotonic()
            word, rest = job.next_report(b"the end", timeout=10)
            if word == b"late":  # the SIGHUP came to the shell after the job had ended
                test.assertGreater(time.monotonic() - closed, 0.9, "the job did not wait for its SIGHUP")
                word, rest = job.next_report(b"the end", timeout=10)
                test.assertEqual((word, rest), (b"exited", b"1"))
            else:
                test.assertEqual((word, rest), (b"killed", b"%d" % signal.SIGHUP))
