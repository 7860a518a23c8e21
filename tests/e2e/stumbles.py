"""Streams that stumble, on the built program: injected failures and
interruptions of single reads and writes, and descriptors left
non-blocking.

Usage: stumbles.py SOINSU [--strace STRACE]

A failed write must leave on the output an exact prefix of what a working
stream gets, and end the program at once with status 1 and one line naming
that first failure; a read or write interrupted by a signal, or refused on
a non-blocking descriptor that is not ready, must change nothing at all.
The injections go through strace, limited to the session's own input and
output files (-P), so that the dynamic loader's reads are not counted;
without --strace those tests are skipped.
"""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import texts

SOINSU = ""
STRACE = None

PROMPT = (texts.TITLE + texts.INSTRUCTION).encode("cp932")
PROGRESS = texts.PROGRESS.encode("cp932")
ENV = dict(os.environ, LC_ALL="C", LANG="C")

# A short session: its input, and what a working stream gets for it.
SESSION = b"12\n360\n97\n0\n"


def answered(value):
    return texts.answered(value).encode("cp932")


EXPECTED = PROMPT + answered(12) + answered(360) + answered(97) + PROGRESS
# The title, the instruction, and per query the progress line, the echo
# line, the seconds line and the product line: a write each.
WRITES = 2 + 3 * 6 + 1


def traced(injection, stdin_bytes=SESSION):
    """Runs soinsu under strace with the injection on its own files; returns
    the status, the output and standard error."""
    with tempfile.TemporaryDirectory() as scratch:
        in_path = os.path.join(scratch, "in")
        out_path = os.path.join(scratch, "out")
        with open(in_path, "wb") as stdin_file:
            stdin_file.write(stdin_bytes)
        # LeakSanitizer cannot run under a tracer, which a sanitized build
        # would otherwise report as a failure of its own.
        env = dict(ENV, ASAN_OPTIONS=ENV.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        with open(in_path, "rb") as stdin_file, open(out_path, "wb") as stdout_file:
            result = subprocess.run(
                [STRACE, "-o", "/dev/null", "-P", in_path, "-P", out_path, "-e", injection, SOINSU],
                stdin=stdin_file,
                stdout=stdout_file,
                stderr=subprocess.PIPE,
                timeout=60,
                env=env,
            )
        with open(out_path, "rb") as written:
            return result.returncode, written.read(), result.stderr


class InjectedFaults(unittest.TestCase):
    def setUp(self):
        if STRACE is None:
            self.skipTest("strace not found")

    def test_failed_write_leaves_a_prefix_and_names_its_error(self):
        lengths = []
        for n in range(1, WRITES + 1):
            with self.subTest(write=n):
                status, output, stderr = traced(f"inject=write:error=ENOSPC:when={n}")
                self.assertEqual((status, stderr), (1, b"soinsu: write error: No space left on device\n"))
                self.assertTrue(EXPECTED.startswith(output))
                lengths.append(len(output))
        # Each later failure lets one more whole write through, none more:
        # nothing goes out after the first failed write.
        self.assertEqual(lengths, sorted(set(lengths)))
        self.assertEqual(lengths[0], 0)

    def test_write_after_the_last_fails_nothing(self):
        status, output, stderr = traced(f"inject=write:error=ENOSPC:when={WRITES + 1}")
        self.assertEqual((status, output, stderr), (0, EXPECTED, b""))

    def test_failed_read_ends_the_program(self):
        # Without the ending 0 the session reads twice: its lines, then
        # the end of the input.
        session = SESSION[:-2]
        for n, output in ((1, PROMPT), (2, EXPECTED[: -len(PROGRESS)])):
            with self.subTest(read=n):
                status, got, stderr = traced(f"inject=read:error=EIO:when={n}", session)
                self.assertEqual((status, stderr), (1, b"soinsu: read error: Input/output error\n"))
                self.assertEqual(got, output)

    def test_interrupted_calls_change_nothing(self):
        injections = [f"inject=write:error=EINTR:when={n}" for n in range(1, WRITES + 1)]
        injections += ["inject=write:error=EINTR:when=1+2", "inject=read:error=EINTR:when=1",
                       "inject=read:error=EINTR:when=1+2"]
        for injection in injections:
            with self.subTest(injection):
                self.assertEqual(traced(injection), (0, EXPECTED, b""))


def slow_reader(fd, into):
    """Reads fd to its end in small pieces with pauses, into the bytearray."""
    while chunk := os.read(fd, 997):
        into += chunk
        time.sleep(0.001)


class NonBlockingDescriptors(unittest.TestCase):
    NUMBERS = range(39, 1539)

    def session(self, numbers=NUMBERS):
        stdin_bytes = b"".join(b"%d\n" % k for k in numbers)
        expected = PROMPT + b"".join(answered(k) for k in numbers)
        return stdin_bytes, expected

    def test_non_blocking_output_with_a_slow_reader(self):
        stdin_bytes, expected = self.session()
        r, w = os.pipe()
        os.set_blocking(w, False)
        output = bytearray()
        reader = threading.Thread(target=slow_reader, args=(r, output))
        reader.start()
        try:
            process = subprocess.Popen([SOINSU], stdin=subprocess.PIPE, stdout=w, stderr=subprocess.PIPE, env=ENV)
            os.close(w)
            w = -1
            _, stderr = process.communicate(stdin_bytes, timeout=120)
        finally:
            if w >= 0:
                os.close(w)
            reader.join(120)
            os.close(r)
        self.assertEqual((process.returncode, stderr), (0, b""))
        self.assertEqual(bytes(output), expected)

    def test_non_blocking_socket_with_a_small_send_buffer(self):
        # A loopback TCP connection with the least buffers takes part of a
        # write now and then (a Unix socket or a pipe takes short lines
        # whole), and the rest must follow: nothing dropped, nothing doubled.
        stdin_bytes, expected = self.session(self.NUMBERS[:400])
        with socket.socket() as server:
            # The receive window is set before the connection is made.
            server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)  # raised to the kernel's least
            server.bind(("127.0.0.1", 0))
            server.listen(1)
            theirs = socket.socket()
            theirs.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1)
            theirs.connect(server.getsockname())
            ours, _ = server.accept()
        theirs.setblocking(False)
        output = bytearray()
        reader = threading.Thread(target=slow_reader, args=(ours.fileno(), output))
        reader.start()
        try:
            process = subprocess.Popen([SOINSU], stdin=subprocess.PIPE, stdout=theirs, stderr=subprocess.PIPE, env=ENV)
            theirs.close()
            _, stderr = process.communicate(stdin_bytes, timeout=120)
        finally:
            theirs.close()
            reader.join(120)
            ours.close()
        self.assertEqual((process.returncode, stderr), (0, b""))
        self.assertEqual(bytes(output), expected)

    def test_non_blocking_input_with_a_slow_writer(self):
        stdin_bytes, expected = self.session()
        r, w = os.pipe()
        os.set_blocking(r, False)
        process = subprocess.Popen([SOINSU], stdin=r, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
        os.close(r)

        def write_slowly():
            for at in range(0, len(stdin_bytes), 1000):
                os.write(w, stdin_bytes[at : at + 1000])
                time.sleep(0.005)
            os.close(w)

        writer = threading.Thread(target=write_slowly)
        writer.start()
        stdout, stderr = process.communicate(timeout=120)
        writer.join(60)
        self.assertEqual((process.returncode, stderr), (0, b""))
        self.assertEqual(stdout, expected)


def state_comes(pid, state, timeout=30):
    """Waits until process pid is in state (S sleeping, T stopped...)."""
    deadline = time.monotonic() + timeout
    while True:
        with open(f"/proc/{pid}/stat") as stat:
            now = stat.read().rsplit(")", 1)[1].split()[0]
        if now == state:
            return
        if now == "Z":
            raise AssertionError(f"process {pid} ended before it came to state {state}")
        if time.monotonic() > deadline:
            raise AssertionError(f"process {pid} never came to state {state}")
        time.sleep(0.002)


class InterruptedBySignals(unittest.TestCase):
    def test_stop_and_continue_while_reading_a_socket_with_a_timeout(self):
        # signal(7): with a receive timeout on the socket, Linux ends a
        # blocked read with EINTR when the process is stopped and
        # continued, even without a handler.
        ours, theirs = socket.socketpair()
        theirs.setsockopt(socket.SOL_SOCKET, socket.SO_RCVTIMEO, (60).to_bytes(8, sys.byteorder) + bytes(8))
        process = subprocess.Popen([SOINSU], stdin=theirs, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
        theirs.close()
        output = bytearray()
        reader = threading.Thread(target=slow_reader, args=(process.stdout.fileno(), output))
        reader.start()
        try:
            for line in SESSION.splitlines(keepends=True):
                state_comes(process.pid, "S")  # blocked in its read
                for _ in range(3):
                    process.send_signal(signal.SIGSTOP)
                    state_comes(process.pid, "T")
                    process.send_signal(signal.SIGCONT)
                    state_comes(process.pid, "S")
                ours.sendall(line)
            status = process.wait(timeout=60)
            reader.join(60)
            stderr = process.stderr.read()
        finally:
            ours.close()
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stdout.close()
            process.stderr.close()
        self.assertEqual((status, stderr), (0, b""))
        self.assertEqual(bytes(output), EXPECTED)


if __name__ == "__main__":
    SOINSU = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 2 and sys.argv[1] == "--strace":
        STRACE = sys.argv[2]
        del sys.argv[1:3]
    unittest.main(verbosity=2)
