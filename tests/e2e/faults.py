"""Fault tests on the built program: broken, hostile and endless streams.

Usage: faults.py SOINSU [--sanitized | --emulator COMMAND | --node-command] [--long]

Each test drives the real executable through pipes, files and terminals,
and ends every process it starts, whether it passes or not. With
--sanitized (a build with AddressSanitizer) the memory ceilings are not
checked, since the sanitizer's own shadow memory dwarfs the program's.
With --emulator (node, for the WebAssembly build), SOINSU is run by the
command given, and only the failed streams are tried: there a vanished
reader ends it with status 141, since node cannot die of SIGPIPE, and a
closed stream is not tried. With --node-command, SOINSU is that build as
a command of its own, as npm installs it, and is tried alike. With --long,
only the tests that must wait long are run (LongWaits), which the other
runs leave out.
"""

import itertools
import os
import random
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import proc
import texts

SOINSU = ""
SANITIZED = False
LONG = False
# How a vanished reader ends the program.
SIGPIPE_STATUS = -signal.SIGPIPE

TITLE = texts.TITLE.encode("cp932")
INSTRUCTION = texts.INSTRUCTION.encode("cp932")
PROGRESS = texts.PROGRESS.encode("cp932")
PROMPT = TITLE + INSTRUCTION
MIB = 1024 * 1024
# Pipes and files get the Shift_JIS bytes whatever the caller's locale.
ENV = dict(os.environ, LC_ALL="C", LANG="C")


def answered(value):
    """The output of a quick query of value, which is at least 1."""
    return texts.answered(value).encode("cp932")


def end(*processes):
    """Kills whichever of the processes still run, and reaps them."""
    for process in processes:
        if process.poll() is None:
            process.kill()
        process.wait()


class Session:
    """A running soinsu whose output is collected as it comes."""

    def __init__(self):
        self.process = subprocess.Popen(
            [SOINSU], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV
        )
        self.output = bytearray()
        self.prompts = 0  # instruction lines seen so far
        self.scanned = 0  # where the search for the next one starts
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._drain, daemon=True)
        self.reader.start()

    def _drain(self):
        for chunk in iter(lambda: self.process.stdout.read1(1 << 16), b""):
            with self.changed:
                self.output += chunk
                while (found := self.output.find(INSTRUCTION, self.scanned)) != -1:
                    self.prompts += 1
                    self.scanned = found + len(INSTRUCTION)
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    def send(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def wait_for_prompts(self, count, timeout=120):
        """Waits until count instruction lines have been written."""
        with self.changed:
            return self.changed.wait_for(lambda: self.prompts >= count, timeout)

    def peak_memory_kib(self):
        return proc.peak_memory_kib(self.process.pid)

    def finish(self, timeout=60):
        """Closes standard input and returns the exit status and standard error."""
        try:
            self.process.stdin.close()
            status = self.process.wait(timeout)
            self.reader.join(timeout)
            return status, self.process.stderr.read()
        finally:
            self.close()

    def close(self):
        end(self.process)
        self.process.stdout.close()
        self.process.stderr.close()


def run(shell_command, stdin_bytes=b"", timeout=60):
    """Runs a shell command in which "$1" is soinsu."""
    return subprocess.run(
        ["sh", "-c", shell_command, "sh", SOINSU],
        input=stdin_bytes,
        capture_output=True,
        timeout=timeout,
        env=ENV,
    )


class OrdinaryEnds(unittest.TestCase):
    """The ways out that are no failure: status 0, nothing on standard error."""

    CASES = [
        # name, input, output
        ("Zero", b"12\n0\n", PROMPT + answered(12) + PROGRESS),
        ("EndingLine", b"12\nabc\n7\n", PROMPT + answered(12) + PROGRESS),
        ("EmptyInput", b"", PROMPT),
        ("EndOfInput", b"12\n", PROMPT + answered(12)),
        ("LastLineWithoutLineFeed", b"12\n36", PROMPT + answered(12) + answered(36)),
    ]

    def test_ends_with_status_0(self):
        for name, stdin_bytes, expected in self.CASES:
            with self.subTest(name):
                result = run('exec "$1"', stdin_bytes)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout, expected)

    def test_zero_ends_it_while_its_input_is_still_open(self):
        program = subprocess.Popen([SOINSU], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=ENV)
        try:
            program.stdin.write(b"12\n0\n")
            program.stdin.flush()  # and left open, as a driving script leaves it
            shown = bytearray()
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                ready, _, _ = select.select([program.stdout], [], [], max(0, deadline - time.monotonic()))
                chunk = os.read(program.stdout.fileno(), 65536) if ready else b""
                if ready and not chunk:
                    break
                shown += chunk
            else:
                self.fail("the program went on after 0, its input still open")
            self.assertEqual(bytes(shown), PROMPT + answered(12) + PROGRESS)
            self.assertEqual(program.wait(timeout=30), 0)
        finally:
            end(program)


class FailedStreams(unittest.TestCase):
    """A read or write that fails ends the program with status 1 and says why."""

    WRITES = [
        # name, redirection of standard output, the line on standard error
        ("FullDevice", ">/dev/full", b"soinsu: write error: No space left on device\n"),
        ("ClosedOutput", ">&-", b"soinsu: write error: Bad file descriptor\n"),
        ("ReadOnlyOutput", "1</dev/null", b"soinsu: write error: Bad file descriptor\n"),
    ]

    READS = [
        # name, redirection of standard input, the line on standard error
        ("ClosedInput", "<&-", b"soinsu: read error: Bad file descriptor\n"),
        # Open for writing alone, as nohup and 0>>file leave it: a read
        # error, not the end of the input.
        ("WriteOnlyInput", "0>/dev/null", b"soinsu: read error: Bad file descriptor\n"),
        ("DirectoryInput", "</", b"soinsu: read error: Is a directory\n"),
    ]

    def test_failed_write_ends_the_program_before_it_reads(self):
        # Standard input stays open and empty: a program that read on
        # after its output was lost would wait here for ever.
        for name, redirection, message in self.WRITES:
            with self.subTest(name):
                process = subprocess.Popen(
                    ["sh", "-c", f'exec "$1" {redirection}', "sh", SOINSU],
                    stdin=subprocess.PIPE,
                    stderr=subprocess.PIPE,
                    env=ENV,
                )
                try:
                    status = process.wait(timeout=20)
                    self.assertEqual((status, process.stderr.read()), (1, message))
                finally:
                    end(process)
                    process.stdin.close()
                    process.stderr.close()

    def test_failed_write_ends_the_answers_of_the_command_line(self):
        for name, redirection, message in self.WRITES:
            with self.subTest(name):
                result = run(f'exec "$1" 12 13 {redirection}')
                self.assertEqual((result.returncode, result.stderr), (1, message))
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "out")
            result = run(f'trap "" XFSZ; ulimit -f 1; exec "$1" $(seq 1 1000) >{path}')
            with open(path, "rb") as written:
                output = written.read()
        self.assertEqual((result.returncode, result.stderr), (1, b"soinsu: write error: File too large\n"))
        self.assertEqual(len(output), 512)
        answers = "".join(texts.answer(n)[1] + "\n" for n in range(1, 1001)).encode()
        self.assertTrue(answers.startswith(output))

    def test_write_failing_midway_ends_the_program(self):
        # Files may grow to 512 bytes: the first queries are written whole,
        # then a write fails with EFBIG (SIGXFSZ is ignored, so it is not
        # a signal that ends the program).
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "out")
            result = run(f'trap "" XFSZ; ulimit -f 1; exec "$1" >{path}', b"12\n" * 100 + b"0\n")
            with open(path, "rb") as written:
                output = written.read()
        self.assertEqual((result.returncode, result.stderr), (1, b"soinsu: write error: File too large\n"))
        self.assertEqual(len(output), 512)
        self.assertTrue((PROMPT + answered(12) * 100).startswith(output))

    def test_hung_up_terminal_is_a_write_error(self):
        controller, terminal = os.openpty()
        os.close(controller)  # writes to the terminal now fail with EIO
        try:
            result = subprocess.run(
                [SOINSU], stdin=subprocess.DEVNULL, stdout=terminal, stderr=subprocess.PIPE, timeout=20, env=ENV
            )
        finally:
            os.close(terminal)
        self.assertEqual((result.returncode, result.stderr), (1, b"soinsu: write error: Input/output error\n"))

    def test_failed_read_ends_the_program(self):
        for name, redirection, message in self.READS:
            with self.subTest(name):
                result = run(f'exec "$1" {redirection}')
                self.assertEqual((result.returncode, result.stderr), (1, message))
                self.assertEqual(result.stdout, PROMPT)


class VanishingReader(unittest.TestCase):
    """A reader that goes away ends the program through SIGPIPE."""

    CASES = [
        # name, SIGPIPE ignored by the parent that starts the program
        ("DefaultSigpipe", False),
        # As a parent that ignores SIGPIPE would start it: the program
        # must still end, and not factor its endless input for nothing.
        ("IgnoredSigpipe", True),
    ]

    def test_program_ends_when_its_reader_goes_away(self):
        for (name, ignored), arguments in itertools.product(self.CASES, ([], [str(n) for n in range(2, 100000)])):
            with self.subTest(name, command_line=bool(arguments)):
                # Python itself runs with SIGPIPE ignored; only restored
                # signals start the child with the default.
                feeder = subprocess.Popen(["yes", "2147483647"], stdout=subprocess.PIPE)
                program = subprocess.Popen(
                    [SOINSU] + arguments,
                    stdin=feeder.stdout,
                    stdout=subprocess.PIPE,
                    stderr=subprocess.DEVNULL,
                    restore_signals=not ignored,
                    env=ENV,
                )
                feeder.stdout.close()
                try:
                    self.assertEqual(len(program.stdout.read(300)), 300)
                    program.stdout.close()
                    self.assertEqual(program.wait(timeout=20), SIGPIPE_STATUS)
                finally:
                    end(program, feeder)


def cpu_ticks(pid):
    """The CPU time that process pid and its threads have used, in clock ticks."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def behind_a_full_pipe(test, while_full):
    """Runs 5000 queries whose output goes to a non-blocking pipe nobody
    reads at first: the writes meet a pipe that says EAGAIN. Calls
    while_full(program) before the reader comes, and returns the seconds
    from its coming until the program has ended; every byte must arrive,
    in order, and the status be 0."""
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    program = subprocess.Popen([SOINSU], stdin=subprocess.PIPE, stdout=writer, env=ENV)
    os.close(writer)
    try:
        program.stdin.write(b"12\n" * 5000)
        program.stdin.close()
        while_full(program)
        back = time.monotonic()
        with os.fdopen(reader, "rb") as output:
            shown = output.read()
        test.assertEqual(program.wait(timeout=60), 0)
        served = time.monotonic() - back
    finally:
        end(program)
    test.assertEqual(shown, PROMPT + answered(12) * 5000)
    return served


class FullPipes(unittest.TestCase):
    def test_full_non_blocking_pipe_is_waited_on(self):
        # The reader comes a second and a half late. While the pipe stays
        # full the program waits, and a wait that spins would take the CPU
        # for all of the last second: it may take a quarter of it.
        def while_full(program):
            time.sleep(0.5)
            before = cpu_ticks(program.pid)
            time.sleep(1)
            spent = cpu_ticks(program.pid) - before
            self.assertLess(spent, os.sysconf("SC_CLK_TCK") // 4, "the wait for a full pipe spins")

        behind_a_full_pipe(self, while_full)


class LongWaits(unittest.TestCase):
    """What only a long wait shows; run with --long alone."""

    def test_a_reader_back_after_ten_seconds_is_served_at_once(self):
        # Ten seconds of a full pipe must not stretch the wait between
        # tries: once the reader is back, the rest comes within a second
        # or so, as the waits stay short.
        if not LONG:
            self.skipTest("a wait of ten seconds: run with --long")
        served = behind_a_full_pipe(self, lambda program: time.sleep(10))
        self.assertLess(served, 3, "the program kept waiting after its reader came back")


class Terminals(unittest.TestCase):
    def test_utf8_terminal_gets_the_messages_in_utf8(self):
        controller, terminal = os.openpty()
        try:
            program = subprocess.Popen(
                [SOINSU], stdin=subprocess.DEVNULL, stdout=terminal, stderr=subprocess.DEVNULL,
                env=dict(os.environ, LC_ALL="C.UTF-8"),
            )
            os.close(terminal)
            shown = bytearray()
            while True:
                try:
                    chunk = os.read(controller, 65536)
                except OSError:  # EIO once the program has closed it
                    break
                if not chunk:
                    break
                shown += chunk
            self.assertEqual(program.wait(timeout=20), 0)
        finally:
            os.close(controller)
        self.assertEqual(bytes(shown).replace(b"\r\n", b"\n"), (texts.TITLE + texts.INSTRUCTION).encode())


class HostileInput(unittest.TestCase):
    def test_random_lines_are_each_factored(self):
        # Each line is a number, maybe after white space and a sign, then
        # random bytes that start with a non-digit: every byte goes through
        # the line input and the conversion, and every line is a query
        # whose report must be its number's factorization.
        rng = random.Random(1997)
        numbers = [str(rng.randrange(1, 10 ** rng.randrange(1, 13))).encode() for _ in range(6000)]
        non_digits = bytes(b for b in range(256) if b not in b"0123456789\n")
        stdin_bytes = bytearray()
        expected = bytearray(PROMPT)
        for digits in numbers:
            lead = rng.choice([b"", b"+", b" ", b"\t+", b"\v\f\r 0000"])
            body = rng.randbytes(rng.randrange(0, 600)).replace(b"\n", b"")
            stdin_bytes += lead + digits + bytes([rng.choice(non_digits)]) + body + b"\n"
            expected += answered(min(int(digits), 2**31 - 1))
        result = run('exec "$1"', bytes(stdin_bytes), timeout=300)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, bytes(expected))

    def test_256_mib_line_is_one_query_in_little_memory(self):
        session = Session()
        try:
            self.assertTrue(session.wait_for_prompts(1))
            chunk = b"9" * MIB
            for _ in range(256):
                session.send(chunk)
            session.send(b"\n12\n")
            self.assertTrue(session.wait_for_prompts(3))
            peak = session.peak_memory_kib()
            status, stderr = session.finish()
        finally:
            session.close()
        self.assertEqual((status, stderr), (0, b""))
        self.assertEqual(bytes(session.output), PROMPT + answered(2147483647) + answered(12))
        if not SANITIZED:
            self.assertLess(peak, 64 * 1024)


class LongStreams(unittest.TestCase):
    def test_200000_queries_all_answered_in_constant_memory(self):
        session = Session()
        numbers = [12, 360, 2147483646, 97, 1, 223092870, 1073741824, 15]

        def batch(first, count):
            return b"".join(b"%d\n" % numbers[i % len(numbers)] for i in range(first, first + count))

        try:
            session.send(batch(0, 20000))
            self.assertTrue(session.wait_for_prompts(20001))
            early_peak = session.peak_memory_kib()
            for first in range(20000, 200000, 20000):
                session.send(batch(first, 20000))
            self.assertTrue(session.wait_for_prompts(200001, timeout=300))
            late_peak = session.peak_memory_kib()
            status, stderr = session.finish()
        finally:
            session.close()
        self.assertEqual((status, stderr), (0, b""))
        for product in (b"\n12 =2^2*3\n", b"\n2147483646 =2*3^2*7*11*31*151*331\n", b"\n15 =3*5\n"):
            self.assertEqual(session.output.count(product), 25000)
        self.assertEqual(session.output.count(b"\n\n\n"), 200000)
        if not SANITIZED:
            self.assertLessEqual(late_peak - early_peak, 64)
            self.assertLess(late_peak, 8 * 1024)


class InteractivePipes(unittest.TestCase):
    def test_instruction_line_comes_before_any_input(self):
        session = Session()
        try:
            self.assertTrue(session.wait_for_prompts(1, timeout=10))
            self.assertEqual(bytes(session.output), PROMPT)
            session.send(b"0\n")
            status, stderr = session.finish()
        finally:
            session.close()
        self.assertEqual((status, stderr), (0, b""))

    def test_number_written_in_two_pieces_is_one_query(self):
        session = Session()
        try:
            self.assertTrue(session.wait_for_prompts(1, timeout=10))
            session.send(b"1")
            time.sleep(0.3)
            self.assertEqual(bytes(session.output), PROMPT)
            session.send(b"2\n")
            self.assertTrue(session.wait_for_prompts(2, timeout=10))
            self.assertEqual(bytes(session.output), PROMPT + answered(12))
            session.send(b"0\n")
            status, stderr = session.finish()
        finally:
            session.close()
        self.assertEqual((status, stderr), (0, b""))


def emulated(emulator, program, scratch):
    """Returns a script that runs program under emulator, as the program
    itself: the emulator's process takes the script's place."""
    script = os.path.join(scratch, "soinsu")
    with open(script, "w") as out:
        out.write(f'#!/bin/sh\nexec {emulator} {program} "$@"\n')
    os.chmod(script, 0o755)
    return script


if __name__ == "__main__":
    SOINSU = os.path.abspath(sys.argv.pop(1))
    tests = None
    if "--long" in sys.argv:
        sys.argv.remove("--long")
        LONG = True
    if len(sys.argv) > 1 and sys.argv[1] == "--sanitized":
        SANITIZED = True
        sys.argv.pop(1)
    elif len(sys.argv) > 1 and sys.argv[1] in ("--emulator", "--node-command"):
        # The WebAssembly build under node, or as the command npm installs.
        if sys.argv[1] == "--emulator":
            SOINSU = emulated(sys.argv[2], SOINSU, tempfile.mkdtemp())
            del sys.argv[2]
        del sys.argv[1]
        SIGPIPE_STATUS = 128 + signal.SIGPIPE
        # node opens /dev/null in place of a closed standard stream before
        # the program starts, which then cannot tell.
        for streams in ("WRITES", "READS"):
            setattr(FailedStreams, streams,
                    [case for case in getattr(FailedStreams, streams) if not case[0].startswith("Closed")])
        tests = unittest.TestSuite(
            unittest.defaultTestLoader.loadTestsFromTestCase(case)
            for case in (OrdinaryEnds, FailedStreams, VanishingReader, FullPipes, Terminals)
        )
    if LONG:
        tests = unittest.defaultTestLoader.loadTestsFromTestCase(LongWaits)
    if tests is None:
        unittest.main(verbosity=2)
    else:
        sys.exit(not unittest.TextTestRunner(verbosity=2).run(tests).wasSuccessful())
