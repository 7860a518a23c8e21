"""Fault tests on the built program: broken, hostile and endless streams.

Usage: faults.py SOINSU [--sanitized]

Each test drives the real executable through pipes or files. With
--sanitized (a build with AddressSanitizer) the memory ceilings are not
checked, since the sanitizer's own shadow memory dwarfs the program's.
"""

import os
import random
import subprocess
import sys
import threading
import time
import unittest

import texts

SOINSU = ""
SANITIZED = False

TITLE = texts.TITLE.encode("cp932")
INSTRUCTION = texts.INSTRUCTION.encode("cp932")
PROGRESS = texts.PROGRESS.encode("cp932")
SECONDS_0 = texts.seconds_line(0).encode("cp932")
MIB = 1024 * 1024


def query(echo, product):
    return PROGRESS + echo + b"\n" + SECONDS_0 + product + b"\n\n\n" + TITLE + INSTRUCTION


class Session:
    """A running soinsu whose output is collected as it comes."""

    def __init__(self):
        self.process = subprocess.Popen(
            [SOINSU], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE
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
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise AssertionError("no VmHWM in /proc")

    def finish(self, timeout=60):
        """Closes standard input and returns the exit status and standard error."""
        self.process.stdin.close()
        status = self.process.wait(timeout)
        self.reader.join(timeout)
        stderr = self.process.stderr.read()
        self.process.stdout.close()
        self.process.stderr.close()
        return status, stderr


def run_shell(command, timeout=60, stdin_bytes=None):
    return subprocess.run(
        ["sh", "-c", command, "sh", SOINSU], input=stdin_bytes, capture_output=True, timeout=timeout
    )


class ClosedAndEmptyInput(unittest.TestCase):
    def test_closed_standard_input_ends_with_status_0(self):
        result = run_shell('exec "$1" <&-')
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, TITLE + INSTRUCTION)

    def test_empty_standard_input_ends_with_status_0(self):
        result = run_shell('exec "$1" </dev/null')
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, TITLE + INSTRUCTION)

    def test_input_ending_in_the_middle_of_a_line_is_one_last_query(self):
        result = run_shell('exec "$1"', stdin_bytes=b"12\n36")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, TITLE + INSTRUCTION + query(b"", b"12 =2^2*3") + query(b"", b"36 =2^2*3^2"))


class FullAndVanishingOutput(unittest.TestCase):
    def test_full_device_still_ends_at_0(self):
        result = run_shell('exec "$1" >/dev/full', stdin_bytes=b"12\n2147483647\n0\n", timeout=20)
        self.assertEqual(result.returncode, 0)

    def test_full_device_still_ends_at_the_end_of_input(self):
        result = run_shell('exec "$1" >/dev/full', stdin_bytes=b"12\n" * 1000, timeout=20)
        self.assertEqual(result.returncode, 0)

    def test_reader_going_away_ends_the_program(self):
        # soinsu is killed by the broken pipe, or yes is and soinsu sees the
        # end of its input; either way the pipeline ends.
        result = run_shell('yes 2147483647 | "$1" | head -c 300', timeout=30)
        self.assertEqual(len(result.stdout), 300)

    def test_reader_going_away_ends_the_program_started_with_sigpipe_ignored(self):
        # As a parent that ignores SIGPIPE would start it; yes never sees a
        # broken pipe here, since soinsu goes on reading.
        result = run_shell('trap "" PIPE; yes 2147483647 | "$1" | head -c 300', timeout=30)
        self.assertEqual(len(result.stdout), 300)


class HostileInput(unittest.TestCase):
    def test_random_bytes(self):
        rng = random.Random(20261220)
        data = rng.randbytes(3 * MIB)
        result = subprocess.run([SOINSU], input=data, capture_output=True, timeout=120)
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_random_lines_that_are_all_queries(self):
        # Each line starts with a digit, so none ends the program and every
        # random byte after it goes through the line input and conversion.
        rng = random.Random(1997)
        lines = []
        size = 0
        while size < 3 * MIB:
            body = rng.randbytes(rng.randrange(0, 600)).replace(b"\n", b"")
            line = bytes([rng.randrange(0x31, 0x3A)]) + body + b"\n"
            lines.append(line)
            size += len(line)
        result = subprocess.run([SOINSU], input=b"".join(lines), capture_output=True, timeout=300)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout.count(INSTRUCTION), len(lines) + 1)

    def test_256_mib_line_is_one_query_in_little_memory(self):
        session = Session()
        self.assertTrue(session.wait_for_prompts(1))
        chunk = b"9" * MIB
        for _ in range(256):
            session.send(chunk)
        session.send(b"\n12\n")
        self.assertTrue(session.wait_for_prompts(3))
        peak = session.peak_memory_kib()
        status, stderr = session.finish()
        self.assertEqual((status, stderr), (0, b""))
        expected = TITLE + INSTRUCTION + query(b"2147483647", b"2147483647 =2147483647") + query(b"", b"12 =2^2*3")
        self.assertEqual(bytes(session.output), expected)
        if not SANITIZED:
            self.assertLess(peak, 64 * 1024)


class LongStreams(unittest.TestCase):
    def test_200000_queries_all_answered_in_constant_memory(self):
        session = Session()
        numbers = [12, 360, 2147483646, 97, 1, 223092870, 1073741824, 15]

        def batch(first, count):
            return b"".join(b"%d\n" % numbers[i % len(numbers)] for i in range(first, first + count))

        session.send(batch(0, 20000))
        self.assertTrue(session.wait_for_prompts(20001))
        early_peak = session.peak_memory_kib()
        for first in range(20000, 200000, 20000):
            session.send(batch(first, 20000))
        self.assertTrue(session.wait_for_prompts(200001, timeout=300))
        late_peak = session.peak_memory_kib()
        status, stderr = session.finish()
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
        self.assertTrue(session.wait_for_prompts(1, timeout=10))
        self.assertEqual(bytes(session.output), TITLE + INSTRUCTION)
        session.send(b"0\n")
        status, stderr = session.finish()
        self.assertEqual((status, stderr), (0, b""))

    def test_number_written_in_two_pieces_is_one_query(self):
        session = Session()
        self.assertTrue(session.wait_for_prompts(1, timeout=10))
        session.send(b"1")
        time.sleep(0.3)
        self.assertEqual(bytes(session.output), TITLE + INSTRUCTION)
        session.send(b"2\n")
        self.assertTrue(session.wait_for_prompts(2, timeout=10))
        self.assertEqual(bytes(session.output), TITLE + INSTRUCTION + query(b"", b"12 =2^2*3"))
        session.send(b"0\n")
        status, stderr = session.finish()
        self.assertEqual((status, stderr), (0, b""))


if __name__ == "__main__":
    SOINSU = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and sys.argv[1] == "--sanitized":
        SANITIZED = True
        sys.argv.pop(1)
    unittest.main(verbosity=2)
