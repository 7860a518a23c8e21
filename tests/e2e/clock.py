"""The clock readings of the real query loop, seen in the seconds line.

Usage: clock.py SOINSU_SLOW_FACTORIZE

SOINSU_SLOW_FACTORIZE is the program built with a factoring step that
sleeps for as long as SOINSU_FACTORIZE_MS says, query by query. The time of
the factoring must be counted, with the right sign; the time the typist
takes before the line ends must not be.
"""

import os
import pty
import select
import subprocess
import sys
import threading
import time
import unittest

from texts import INSTRUCTION, PROGRESS, PROMPT, answered

COMMAND = []


def expected(queries):
    """The output of a session of (number, seconds) queries ended by 0."""
    text = PROMPT + "".join(answered(number, seconds) for number, seconds in queries)
    return (text + PROGRESS).encode("cp932")


def run(pieces, factorize_ms=""):
    """Runs the program, writing each (pause in seconds, bytes) piece after
    its pause; returns the exit status, standard output and standard error."""
    env = dict(os.environ, LC_ALL="C", LANG="C", SOINSU_FACTORIZE_MS=factorize_ms)
    process = subprocess.Popen(
        COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env
    )
    output = []
    reader = threading.Thread(target=lambda: output.append(process.stdout.read()))
    reader.start()
    try:
        for pause, data in pieces:
            time.sleep(pause)
            process.stdin.write(data)
            process.stdin.flush()
        process.stdin.close()
        status = process.wait(timeout=60)
        reader.join(60)
        return status, output[0], process.stderr.read()
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stdout.close()
        process.stderr.close()


# A little more than a second: enough to show in whole seconds, which the
# report's own tests truncate.
SECOND_AND_A_BIT = 1.15


class Seconds(unittest.TestCase):
    def test_factoring_time_is_counted_query_by_query(self):
        # The second query's clock starts afresh: a reading kept from the
        # first would count its second again.
        ms = f"{int(SECOND_AND_A_BIT * 1000)},0"
        status, stdout, stderr = run([(0, b"12\n36\n0\n")], factorize_ms=ms)
        self.assertEqual((status, stderr), (0, b""))
        self.assertEqual(stdout, expected([(12, 1), (36, 0)]))

    def test_typing_time_is_not_counted(self):
        status, stdout, stderr = run([(0, b"1"), (SECOND_AND_A_BIT, b"2\n0\n")])
        self.assertEqual((status, stderr), (0, b""))
        self.assertEqual(stdout, expected([(12, 0)]))


def read_until(fd, wanted, seen, deadline=30):
    """Reads fd into the bytearray seen until it holds wanted; returns the
    moment wanted was complete."""
    give_up = time.monotonic() + deadline
    while wanted not in seen:
        if time.monotonic() > give_up:
            raise AssertionError(f"{wanted!r} never came; got {bytes(seen)!r}")
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            seen += os.read(fd, 4096)
    return time.monotonic()


# How long the factoring takes in LineEnds, and how soon the progress line
# must come: a line held back until the factoring ends comes no sooner.
FACTORING = 1.5
SOON = 1.0


class LineEnds(unittest.TestCase):
    """Every line goes out at its line end, on a terminal and through a
    pipe: the progress line is there to read while the factoring takes its
    time, and the echo after it only once the factoring is done."""

    def check_progress_line_arrives_first(self, reader, writer, line_end, start):
        prompt = INSTRUCTION.encode("cp932").replace(b"\n", line_end)
        progress = PROGRESS.encode("cp932").replace(b"\n", line_end)
        process = start()
        try:
            seen = bytearray()
            read_until(reader, prompt, seen)
            del seen[:]
            os.write(writer, b"7" + line_end[-1:])
            sent = time.monotonic()
            arrived = read_until(reader, progress, seen)
            self.assertLess(arrived - sent, SOON, "the progress line waited for the factoring")
            done = read_until(reader, progress + b"7" + line_end, seen)
            self.assertGreaterEqual(done - sent, FACTORING - 0.05, "the echo came before the factoring ended")
            os.write(writer, b"0" + line_end[-1:])
            self.assertEqual(process.wait(timeout=60), 0)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

    def test_through_a_pipe(self):
        env = dict(os.environ, LC_ALL="C", LANG="C", SOINSU_FACTORIZE_MS=str(int(FACTORING * 1000)))
        input_r, input_w = os.pipe()
        output_r, output_w = os.pipe()

        def start():
            process = subprocess.Popen(COMMAND, stdin=input_r, stdout=output_w, env=env)
            os.close(input_r)
            os.close(output_w)
            return process

        try:
            self.check_progress_line_arrives_first(output_r, input_w, b"\n", start)
        finally:
            os.close(output_r)
            os.close(input_w)

    def test_on_a_terminal(self):
        # LC_ALL=C keeps the Shift_JIS bytes on a terminal too; the
        # terminal's driver turns each line end into CR LF.
        env = dict(os.environ, LC_ALL="C", LANG="C", TERM="dumb", SOINSU_FACTORIZE_MS=str(int(FACTORING * 1000)))
        master, slave = pty.openpty()

        def start():
            process = subprocess.Popen(COMMAND, stdin=slave, stdout=slave, env=env, start_new_session=True)
            os.close(slave)
            return process

        try:
            self.check_progress_line_arrives_first(master, master, b"\r\n", start)
        finally:
            os.close(master)


if __name__ == "__main__":
    COMMAND = [os.path.abspath(sys.argv.pop(1))]
    unittest.main(verbosity=2)
