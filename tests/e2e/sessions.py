"""Whole sessions on the built program, compared byte for byte.

Usage: sessions.py SOINSU [--wine LOADER | --emulator COMMAND | --node-command] [--long]

The golden sessions in sessions/ hold the input as it is piped in and the
expected output written readably in UTF-8; the output the program must
write is that text in code page 932. The tables below run one line each,
for the lines that end the program and the lines that are one query.

With --wine, SOINSU is a Windows build run by the Wine loader named; its
text-mode output has "\r\n" line ends, which the expected bytes get too.
With --emulator, SOINSU is run by the command given (qemu-aarch64, say).
With --node-command, SOINSU is the WebAssembly build as a command of its
own, as npm installs it. With --long, the sweep of every character of the
first plane through every Chinese and Japanese set runs too (the long
tier's, ChineseAndJapaneseSets), and it alone when its class is named.
"""

import concurrent.futures
import locale as pylocale
import os
import pathlib
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

import texts
from texts import INSTRUCTION, PROGRESS, TITLE

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent.parent / "web"))
import charset_tables  # noqa: E402

COMMAND = []
NODE_BUILD = False  # the WebAssembly build, run by node
LONG = False  # the long tier's sweeps run too
LINE_END = b"\n"
HERE = pathlib.Path(__file__).resolve().parent


def sjis(text):
    """The bytes the program writes for text."""
    return text.encode("cp932").replace(b"\n", LINE_END)


def query(echo, product):
    """The output of one quick query after its line is read."""
    return texts.report(echo, product)


# Wine's own errors, which a failed run shows with its stderr, but not its
# notes of what it has not written yet.
WINE_DEBUG = "fixme-all"


def run(stdin_bytes, locale="C", arguments=()):
    env = dict(os.environ, LC_ALL=locale, LANG=locale, WINEDEBUG=WINE_DEBUG)
    return subprocess.run(COMMAND + list(arguments), input=stdin_bytes, capture_output=True, env=env, timeout=60)


def locale_installed(name):
    try:
        pylocale.setlocale(pylocale.LC_CTYPE, name)
        return True
    except pylocale.Error:
        return False
    finally:
        pylocale.setlocale(pylocale.LC_CTYPE, "C")


def run_keeping_input(arguments, stdin_bytes=b"12\n", locale="C"):
    """Runs the program with arguments, its input a pipe that holds
    stdin_bytes; returns the result and what it left of its input."""
    reader, writer = os.pipe()
    os.write(writer, stdin_bytes)
    os.close(writer)
    try:
        env = dict(os.environ, LC_ALL=locale, LANG=locale, WINEDEBUG=WINE_DEBUG)
        result = subprocess.run(COMMAND + arguments, stdin=reader, capture_output=True, env=env, timeout=60)
        left = os.read(reader, 100)
    finally:
        os.close(reader)
    return result, left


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
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertEqual(result.stdout, expected)


class EndingLines(unittest.TestCase):
    """Every line without a decimal number at its start ends the program."""

    LINES = ["0", "+0", "-0", "000", "", "abc", "-", "+", "- 5", "+-5", "0x1A", "x12", "０", "１２"]

    def test_line_ends_the_program_after_the_progress_line(self):
        for line in self.LINES:
            with self.subTest(line=line):
                result = run((line + "\n12\n").encode("cp932"))
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout, sjis(TITLE + INSTRUCTION + PROGRESS))

    def test_end_of_input_ends_the_program_without_a_progress_line(self):
        for stdin_bytes in (b"", b"12\n"):
            with self.subTest(stdin=stdin_bytes):
                result = run(stdin_bytes)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertTrue(result.stdout.endswith(sjis(TITLE + INSTRUCTION)))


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
                self.assertEqual((result.returncode, result.stderr), (0, b""))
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
        self.assertTrue(help_text.startswith("Usage: soinsu [NUMBER]...\n       soinsu --help | --version\n"))
        if LINE_END == b"\n":  # Windows has no iconv to suggest
            self.assertIn("iconv -f CP932 -t UTF-8", help_text)
        self.assertLessEqual(max(len(line) for line in help_text.splitlines()), 80)

    def test_version_in_the_gnu_form(self):
        result = run(b"", arguments=["--version"])
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        lines = self.text(result.stdout).splitlines()
        self.assertEqual(lines[0], f"soinsu {texts.release()}")
        self.assertRegex(lines[1], r"^Copyright \(c\) 20[0-9][0-9] the soinsu authors\.$")
        self.assertEqual(lines[2], "License MIT: <https://opensource.org/licenses/MIT>.")
        self.assertEqual(len(lines), 5)

    CASES = [
        # arguments, the first line on standard error
        (["--frobnicate"], "soinsu: unrecognized option '--frobnicate'"),
        (["--help", "360"], "soinsu: unexpected argument '360'"),
        (["360", "--version"], "soinsu: unexpected argument '360'"),
        (["12", "-x", "13"], "soinsu: unrecognized option '-x'"),
        (["-5", "--help"], "soinsu: unexpected argument '-5'"),
        (["--version", "--help"], "soinsu: option '--help' must be given alone"),
        (["--help", "--help"], "soinsu: option '--help' must be given alone"),
    ]

    def test_anything_else_is_a_usage_error(self):
        for arguments, message in self.CASES:
            with self.subTest(arguments=arguments):
                result, left = run_keeping_input(arguments)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(
                    self.text(result.stderr), f"{message}\nTry 'soinsu --help' for more information.\n"
                )
                self.assertEqual(left, b"12\n", "standard input was read")


class NumbersOnTheCommandLine(unittest.TestCase):
    """Numbers on the command line are each answered with their product
    line, in order, without reading the input; an argument that is no
    plain decimal number from 1 to 2147483647 is named on standard error,
    and the status is then 1."""

    CASES = [
        # arguments, the product lines, the arguments refused
        (["360", "1001", "2147483647", "1"], ["360 =2^3*3^2*5", "1001 =7*11*13", "2147483647 =2147483647", "1 =1"],
         []),
        (["0", "2147483648", "99999999999999999999", "12x", "", "-5", "+5", " 12", "12 ", "-", "0x1A"], [],
         ["0", "2147483648", "99999999999999999999", "12x", "", "-5", "+5", " 12", "12 ", "-", "0x1A"]),
        (["12", "0", "97"], ["12 =2^2*3", "97 =97"], ["0"]),
        (["0012", "223092870"], ["12 =2^2*3", "223092870 =2*3*5*7*11*13*17*19*23"], []),
        (["--", "-5", "12", "--"], ["12 =2^2*3"], ["-5", "--"]),
        (["12", "--", "--help"], ["12 =2^2*3"], ["--help"]),
    ]

    def test_arguments_answered_in_order(self):
        for arguments, products, refused in self.CASES:
            with self.subTest(arguments=arguments):
                result, left = run_keeping_input(arguments)
                self.assertEqual(result.returncode, 1 if refused else 0)
                self.assertEqual(result.stdout, "".join(p + "\n" for p in products).encode().replace(b"\n", LINE_END))
                said = result.stderr.decode("utf-8").replace("\r\n", "\n")
                self.assertEqual(
                    said, "".join(f"soinsu: '{a}' is not a whole number from 1 to 2147483647\n" for a in refused)
                )
                self.assertEqual(left, b"12\n", "standard input was read")

    def test_full_width_digits_are_no_number(self):
        # Windows would best-fit them into ASCII digits in the ANSI code
        # page; the program reads what was typed. The refusal names the
        # argument as typed, in English or in Japanese, in UTF-8 or (on
        # Windows) in a code page that holds it; Wine, though, cannot
        # decode its own command line in a locale that is not installed.
        for locale in ("C.UTF-8", "ja_JP.UTF-8"):
            for typed in ("３６０", "１２"):
                with self.subTest(locale=locale, typed=typed):
                    result, _ = run_keeping_input([typed], locale=locale)
                    self.assertEqual((result.returncode, result.stdout), (1, b""))
                    if LINE_END != b"\n" and not locale_installed(locale):
                        continue
                    said = [result.stderr.decode(encoding, "replace") for encoding in ("utf-8", "cp932")]
                    self.assertTrue(any(f"soinsu: '{typed}' " in text for text in said), result.stderr)

    def test_a_character_the_set_lacks_is_named_by_its_bytes_as_typed(self):
        # In an 8-bit locale (ISO-8859-1, not installed: its name says the
        # set) a refused argument with a character the set lacks is named
        # by the bytes it was typed as, under node as natively.
        if LINE_END != b"\n":
            self.skipTest("Windows names an argument in its own code pages")
        result, _ = run_keeping_input(["x数"], locale="en_US.ISO-8859-1")
        self.assertEqual((result.returncode, result.stderr),
                         (1, "soinsu: 'x数' is not a whole number from 1 to 2147483647\n".encode("utf-8")))

    def test_windows_writes_japanese_through_a_pipe_in_code_page_932(self):
        # Under ja_JP.UTF-8 Wine's ANSI code page is 932, which holds the
        # Japanese help and a refusal: through a pipe they go out in it,
        # not in UTF-8.
        if LINE_END == b"\n":
            self.skipTest("the native build writes the locale's character set (Languages)")
        if not locale_installed("ja_JP.UTF-8"):
            self.skipTest("ja_JP.UTF-8 is not installed, and Wine takes its code page from it")
        shown = run(b"", locale="ja_JP.UTF-8", arguments=["--help"])
        self.assertEqual((shown.returncode, shown.stdout[:14]), (0, "使い方: soinsu".encode("cp932")))
        refused, _ = run_keeping_input(["３６０"], locale="ja_JP.UTF-8")
        self.assertEqual((refused.returncode, refused.stderr[:17]), (1, "soinsu: '３６０' ".encode("cp932")))

    def test_answers_and_refusals_interleave_in_order(self):
        result = subprocess.run(
            COMMAND + ["12", "x", "13"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            env=dict(os.environ, LC_ALL="C", WINEDEBUG=WINE_DEBUG), timeout=60,
        )
        expected = b"12 =2^2*3\nsoinsu: 'x' is not a whole number from 1 to 2147483647\n13 =13\n"
        self.assertEqual((result.returncode, result.stdout.replace(b"\r\n", b"\n")), (1, expected))

    def test_only_the_end_of_options_runs_the_session(self):
        result, left = run_keeping_input(["--"], b"12\n0\n")
        self.assertEqual((result.returncode, result.stdout),
                         (0, sjis(TITLE + INSTRUCTION + query("", "12 =2^2*3") + PROGRESS)))

    def test_large_numbers_as_the_session_factors_them(self):
        # The largest values, products of two primes near the square root,
        # and seeded random ones: 300 on one command line.
        random_values = random.Random(20261221)
        numbers = [2**31 - 1 - k for k in range(100)]
        near = texts.PRIMES_NEAR_THE_ROOT
        numbers += [p * q for p, q in zip(near, near[1:]) if p * q < 2**31][:100]
        numbers += [random_values.randint(2**30, 2**31 - 1) for _ in range(100)]
        result, _ = run_keeping_input([str(n) for n in numbers])
        expected = "".join(texts.answer(n)[1] + "\n" for n in numbers)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout.replace(LINE_END, b"\n").decode("ascii"), expected)


class Languages(unittest.TestCase):
    """A Japanese reader gets the help and the usage errors in Japanese, in
    the locale's character set through a pipe, installed or not; everyone
    else gets them in English; the session's own bytes never change."""

    CASES = [
        # locale variables, the encoding of Japanese text, or None for English
        ({"LANG": "ja_JP.UTF-8"}, "utf-8"),
        ({"LC_ALL": "ja_JP.UTF-8"}, "utf-8"),
        ({"LANGUAGE": "ja", "LANG": "C.UTF-8"}, "utf-8"),
        ({"LANG": "ja_JP.eucJP"}, "euc_jp"),
        ({"LANGUAGE": "ja"}, None),  # the C locale cannot carry Japanese
        ({"LANG": "C"}, None),
        ({"LANG": "en_US.UTF-8"}, None),
    ]

    def setUp(self):
        if LINE_END != b"\n":
            self.skipTest("Windows takes the language from the user's display language")
        if NODE_BUILD:
            self.skipTest("the web build takes the language from the browser")

    def run_with(self, variables, arguments=(), stdin_bytes=b""):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
        return subprocess.run(
            COMMAND + list(arguments), input=stdin_bytes, capture_output=True, env=dict(env, **variables), timeout=60
        )

    def test_help_and_usage_errors(self):
        for variables, encoding in self.CASES:
            with self.subTest(variables=variables):
                shown = self.run_with(variables, ["--help"])
                refused = self.run_with(variables, ["--frobnicate"])
                not_alone = self.run_with(variables, ["--version", "--help"])
                self.assertEqual((shown.returncode, shown.stderr, refused.returncode), (0, b"", 2))
                self.assertEqual((not_alone.returncode, not_alone.stdout), (2, b""))
                if encoding is None:
                    self.assertTrue(shown.stdout.startswith(b"Usage: soinsu"))
                    self.assertTrue(refused.stderr.startswith(b"soinsu: unrecognized option '--frobnicate'\n"))
                    self.assertEqual(not_alone.stderr, b"soinsu: option '--help' must be given alone\n"
                                                       b"Try 'soinsu --help' for more information.\n")
                    self.assertEqual(
                        self.run_with(variables, ["12x"]).stderr,
                        b"soinsu: '12x' is not a whole number from 1 to 2147483647\n",
                    )
                else:
                    self.assertTrue(shown.stdout.decode(encoding).startswith("使い方: soinsu"))
                    self.assertEqual(
                        refused.stderr.decode(encoding),
                        "soinsu: '--frobnicate' は認識できないオプションです\n"
                        "詳しくは 'soinsu --help' を実行してください。\n",
                    )
                    self.assertEqual(
                        not_alone.stderr.decode(encoding),
                        "soinsu: オプション '--help' は単独で指定してください\n"
                        "詳しくは 'soinsu --help' を実行してください。\n",
                    )
                    number = self.run_with(variables, ["12x", "12"])
                    self.assertEqual((number.returncode, number.stdout), (1, b"12 =2^2*3\n"))
                    self.assertEqual(
                        number.stderr.decode(encoding), "soinsu: '12x' は 1 から 2147483647 までの整数ではありません\n"
                    )

    def test_japanese_help_names_every_option_of_the_english(self):
        english = self.run_with({"LANG": "C"}, ["--help"]).stdout.decode("ascii")
        japanese = self.run_with({"LANG": "ja_JP.UTF-8"}, ["--help"]).stdout.decode("utf-8")
        options = set(re.findall(r"--[a-z]+", english))
        self.assertEqual(options, {"--help", "--version"})
        self.assertEqual(set(re.findall(r"--[a-z]+", japanese)), options)

    def test_the_session_is_the_same_in_every_language(self):
        expected = sjis(TITLE + INSTRUCTION + query("", "12 =2^2*3") + PROGRESS)
        for variables, _ in self.CASES:
            with self.subTest(variables=variables):
                result = self.run_with(variables, stdin_bytes=b"12\n0\n")
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, expected, b""))


class LocaleWithoutItsCharset(unittest.TestCase):
    """A locale named without its character set (ja_JP, zh_CN) has the one
    the host's C library defines for it, EUC-JP and GB2312 in glibc's: a
    refusal asked for in Japanese comes in it, under node as natively."""

    LOCALES = [("ja_JP", "EUC-JP"), ("zh_CN", "GB2312")]

    def setUp(self):
        if LINE_END != b"\n":
            self.skipTest("Windows writes in its own code pages")
        self.locales = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.locales)
        for name, charset in self.LOCALES:
            made = subprocess.run(["localedef", "-c", "-i", name, "-f", charset, os.path.join(self.locales, name)],
                                  capture_output=True)
            if not os.path.isdir(os.path.join(self.locales, name)):
                self.skipTest(f"localedef cannot make {name} here: {made.stderr[-200:]!r}")

    def test_a_refusal_comes_in_the_charset_the_host_gives_the_locale(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
        for name, charset in self.LOCALES:
            with self.subTest(locale=name):
                result = subprocess.run(COMMAND + ["x"], stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                                        env=dict(env, LOCPATH=self.locales, LANG=name, LANGUAGE="ja"))
                line = "soinsu: 'x' は 1 から 2147483647 までの整数ではありません\n"
                self.assertEqual((result.returncode, result.stderr), (1, charset_tables.Converter(charset)(line)))


class ChineseAndJapaneseSets(unittest.TestCase):
    """Every argument refused names itself in Japanese, in the locale's
    Chinese or Japanese character set, where glibc's iconv writes the whole
    line in it, and in English where it does not: "x" and each character of
    the first plane, in every such set, by a name of each."""

    LOCALES = ["ja_JP.SJIS", "ja_JP.WINDOWS-31J", "ja_JP.ISO-2022-JP", "ja_JP.eucJP", "ja_JP.eucJP-ms", "ja_JP.IBM-943",
               "zh_CN.GB2312", "zh_CN.GBK", "zh_CN.GB18030"]

    def setUp(self):
        if LINE_END != b"\n":
            self.skipTest("Windows writes in its own code pages")
        if not LONG:
            self.skipTest("the long tier's (--long)")

    def test_every_refused_argument(self):
        arguments = [f"x{chr(cp)}" for cp in charset_tables.characters() if cp != 0]
        english = [f"soinsu: '{a}' is not a whole number from 1 to 2147483647\n".encode() for a in arguments]
        japanese = [f"soinsu: '{a}' は 1 から 2147483647 までの整数ではありません\n" for a in arguments]
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}

        def refused(name):
            return subprocess.run(COMMAND + arguments, stdin=subprocess.DEVNULL, capture_output=True,
                                  env=dict(env, LANG=name, LANGUAGE="ja"), timeout=120)

        # The programs run while the expected lines are converted.
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as runs:
            results = [runs.submit(refused, name) for name in self.LOCALES]
            for name, running in zip(self.LOCALES, results):
                with self.subTest(locale=name):
                    convert = charset_tables.Converter(name.split(".")[1])
                    expected = [convert(line) or plain for line, plain in zip(japanese, english)]
                    self.check_refused(arguments, expected, running.result())

    def check_refused(self, arguments, expected, result):
        """Holds result, a run refusing every argument, to the expected lines."""
        self.assertEqual((result.returncode, result.stdout), (1, b""))
        if result.stderr == b"".join(expected):
            return
        # Which line differs, named by its character.
        at = 0
        for argument, line in zip(arguments, expected):
            self.assertEqual(result.stderr[at : at + len(line)], line, f"U+{ord(argument[1]):04X}")
            at += len(line)
        self.assertEqual(result.stderr[at:], b"")


if __name__ == "__main__":
    COMMAND = [os.path.abspath(sys.argv.pop(1))]
    if len(sys.argv) > 2 and sys.argv[1] == "--wine":
        COMMAND.insert(0, sys.argv[2])
        LINE_END = b"\r\n"
        del sys.argv[1:3]
    elif len(sys.argv) > 2 and sys.argv[1] == "--emulator":
        COMMAND[0:0] = shlex.split(sys.argv[2])
        NODE_BUILD = os.path.basename(COMMAND[0]) in ("node", "nodejs")
        del sys.argv[1:3]
    elif len(sys.argv) > 1 and sys.argv[1] == "--node-command":
        NODE_BUILD = True
        del sys.argv[1]
    if "--long" in sys.argv:
        LONG = True
        sys.argv.remove("--long")
    unittest.main(verbosity=2)
