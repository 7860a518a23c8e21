"""The clock readings of the real query loop, seen in the seconds line.

Usage: clock.py SOINSU_SLOW_FACTORIZE

SOINSU_SLOW_FACTORIZE is the program built with a factoring step that
sleeps for as long as SOINSU_FACTORIZE_MS says, query by query. The time of
the factoring must be counted, with the right sign; the time the typist
takes before the line ends must not be.
"""

import os
import subprocess
import sys
import threading
import time
import unittest

from texts import INSTRUCTION, PROGRESS, TITLE, answer, seconds_line

COMMAND = []


def expected(queries):
    """The output of a session of (number, seconds) queries ended by 0."""
    text = TITLE + INSTRUCTION
    for number, seconds in queries:
        echo, product = answer(number)
        text += PROGRESS + echo + "\n" + seconds_line(seconds) + product + "\n\n\n" + TITLE + INSTRUCTION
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


class Seconds(unittest.TestCase):
    def test_factoring_time_is_counted(self):
        status, stdout, stderr = run([(0, b"12\n36\n0\n")], factorize_ms="1500,2500")
        self.assertEqual((status, stderr), (0, b""))
        self.assertEqual(stdout, expected([(12, 1), (36, 2)]))

    def test_typing_time_is_not_counted(self):
        status, stdout, stderr = run([(0, b"1"), (2, b"2\n0\n")])
        self.assertEqual((status, stderr), (0, b""))
        self.assertEqual(stdout, expected([(12, 0)]))


class LineEnds(unittest.TestCase):
    def test_progress_line_reaches_the_pipe_while_the_factoring_goes_on(self):
        # Every line must go out at its line end: the progress line is
        # there to read while the factoring takes its 3 seconds, and what
        # follows it only once the factoring is done.
        env = dict(os.environ, LC_ALL="C", LANG="C", SOINSU_FACTORIZE_MS="3000")
        process = subprocess.Popen(COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        prompt = (TITLE + INSTRUCTION).encode("cp932")
        progress = PROGRESS.encode("cp932")
        try:
            self.assertEqual(process.stdout.read(len(prompt)), prompt)
            process.stdin.write(b"7\n")
            process.stdin.flush()
            sent = time.monotonic()
            self.assertEqual(process.stdout.read(len(progress)), progress)
            self.assertLess(time.monotonic() - sent, 2.0, "the progress line waited for the factoring")
            self.assertEqual(process.stdout.read(2), b"7\n")
            self.assertGreaterEqual(time.monotonic() - sent, 2.9)
            process.stdin.close()
            self.assertEqual(process.wait(timeout=60), 0)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stdout.close()


if __name__ == "__main__":
    COMMAND = [os.path.abspath(sys.argv.pop(1))]
    unittest.main(verbosity=2)
