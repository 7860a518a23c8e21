"""Whole sessions on the built program, compared byte for byte.

Usage: sessions.py SOINSU [--wine LOADER | --emulator COMMAND]

The golden sessions in sessions/ hold the input as it is piped in and the
expected output written readably in UTF-8; the output the program must
write is that text in code page 932. The tables below run one line each,
for the lines that end the program and the lines that are one query.

With --wine, SOINSU is a Windows build run by the Wine loader named; its
text-mode output has "\r\n" line ends, which the expected bytes get too.
With --emulator, SOINSU is run by the command given (qemu-aarch64, say).
"""

import os
import pathlib
import shlex
import subprocess
import sys
import unittest

from texts import INSTRUCTION, PROGRESS, TITLE, seconds_line

COMMAND = []
LINE_END = b"\n"
HERE = pathlib.Path(__file__).resolve().parent



def sjis(text):
    """The bytes the program writes for text."""
    return text.encode("cp932").replace(b"\n", LINE_END)


def query(echo, product):
    """The output of one quick query after its line is read."""
    return PROGRESS + echo + "\n" + seconds_line(0) + product + "\n\n\n" + TITLE + INSTRUCTION


def run(stdin_bytes, locale="C", arguments=()):
    env = dict(os.environ, LC_ALL=locale, LANG=locale, WINEDEBUG="-all")
    return subprocess.run(COMMAND + list(arguments), input=stdin_bytes, capture_output=True, env=env, timeout=60)


class GoldenSessions(unittest.TestCase):
    def test_sessions(self):
        inputs = sorted((HERE / "sessions").glob("*.in"))
        self.assertTrue(inputs)
        for path in inputs:
            expected = sjis(path.with_suffix(".expected").read_text(encoding="utf-8"))
            # Through a pipe the bytes are Shift_JIS whatever the locale says.
            for locale in ("C", "C.UTF-8"):
                with self.subTest(session=path.stem, locale=locale):
                    result = run(path.read_bytes(), locale)
                    self.assertEqual(result.returncode, 0)
                    self.assertEqual(result.stderr, b"")
                    self.assertEqual(result.stdout, expected)


class EndingLines(unittest.TestCase):
    """Every line without a decimal number at its start ends the program."""

    LINES = ["0", "+0", "-0", "000", "", "abc", "-", "+", "- 5", "+-5", "0x1A", "x12", "０", "１２"]

    def test_line_ends_the_program_after_the_progress_line(self):
        for line in self.LINES:
            with self.subTest(line=line):
                result = run((line + "\n12\n").encode("cp932"))
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout, sjis(TITLE + INSTRUCTION + PROGRESS))

    def test_end_of_input_ends_the_program_without_a_progress_line(self):
        for stdin_bytes in (b"", b"12\n"):
            with self.subTest(stdin=stdin_bytes):
                result = run(stdin_bytes)
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.stdout.endswith(sjis(TITLE + INSTRUCTION)))
                self.assertFalse(result.stdout.endswith(sjis(PROGRESS)))


class SingleQueries(unittest.TestCase):
    CASES = [
        # line, echo, product line
        ("6", "3", "6 =2*3"),
        ("15", "5", "15 =3*5"),
        ("210", "", "210 =2*3*5*7"),
        ("9", "", "9 =3^2"),
        ("2147117569", "", "2147117569 =46337^2"),
        ("1" * 254, "2147483647", "2147483647 =2147483647"),
        ("  +00000000000000000000000000000000000000000000012", "", "12 =2^2*3"),
    ]

    def test_line_gives_its_report(self):
        for line, echo, product in self.CASES:
            with self.subTest(line=line):
                result = run((line + "\n0\n").encode("cp932"))
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout, sjis(TITLE + INSTRUCTION + query(echo, product) + PROGRESS))


class CommandLine(unittest.TestCase):
    """--help and --version answer and exit; any other argument is refused
    before anything is read."""

    def text(self, output):
        return output.replace(LINE_END, b"\n").decode("ascii")

    def test_help_is_plain_ascii_within_80_columns(self):
        result = run(b"", arguments=["--help"])
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        help_text = self.text(result.stdout)
        self.assertTrue(help_text.startswith("Usage: soinsu [--help | --version]\n"))
        self.assertIn("iconv -f CP932 -t UTF-8", help_text)
        self.assertLessEqual(max(len(line) for line in help_text.splitlines()), 80)

    def test_version(self):
        result = run(b"", arguments=["--version"])
        self.assertEqual((result.returncode, self.text(result.stdout), result.stderr), (0, "soinsu 0.40\n", b""))

    CASES = [
        # arguments, the first line on standard error
        (["360"], "soinsu: unexpected argument '360'"),
        (["--frobnicate"], "soinsu: unrecognized option '--frobnicate'"),
        (["--help", "360"], "soinsu: unexpected argument '360'"),
        (["-"], "soinsu: unexpected argument '-'"),
    ]

    def test_anything_else_is_a_usage_error(self):
        for arguments, message in self.CASES:
            with self.subTest(arguments=arguments):
                reader, writer = os.pipe()
                os.write(writer, b"12\n")
                os.close(writer)
                try:
                    env = dict(os.environ, LC_ALL="C", WINEDEBUG="-all")
                    result = subprocess.run(
                        COMMAND + arguments, stdin=reader, capture_output=True, env=env, timeout=60
                    )
                    left = os.read(reader, 100)
                finally:
                    os.close(reader)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(
                    self.text(result.stderr), f"{message}\nTry 'soinsu --help' for more information.\n"
                )
                self.assertEqual(left, b"12\n", "standard input was read")


if __name__ == "__main__":
    COMMAND = [os.path.abspath(sys.argv.pop(1))]
    if len(sys.argv) > 2 and sys.argv[1] == "--wine":
        COMMAND.insert(0, sys.argv[2])
        LINE_END = b"\r\n"
        del sys.argv[1:3]
    elif len(sys.argv) > 2 and sys.argv[1] == "--emulator":
        COMMAND[0:0] = shlex.split(sys.argv[2])
        del sys.argv[1:3]
    unittest.main(verbosity=2)
