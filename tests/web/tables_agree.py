"""The facts that the C++ program and its JavaScript must both keep, read
from both sources: the editing keys (bind_keys in libedit_reader.cpp and
KEYS in line_editor.js), the locale rule's tables (terminal_locale.cpp and
node_terminal.js), the locale variables node passes on (node_main.js),
which must be those the program reads, how many typed lines are kept, the
signals that end the program and how long a hung-up terminal's SIGHUP is
waited for (terminal_signals.cpp and node_terminal.js). The locale rule's
decisions are held alike by tests/web/node_terminal_rules_test.js.

Usage: tables_agree.py
"""

import ast
import pathlib
import re
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]

# libedit's functions by the page editor's names for them.
ACTIONS = {
    "ed-newline": "enter",
    "ed-delete-prev-char": "backspace",
    "ed-delete-next-char": "delete",
    "em-delete-or-list": "delete-or-end",
    "ed-prev-char": "left",
    "ed-next-char": "right",
    "ed-move-to-beg": "home",
    "ed-move-to-end": "end",
    "soinsu-older-line": "up",
    "soinsu-newer-line": "down",
    "ed-kill-line": "kill-to-end",
    "em-kill-line": "kill-line",
    "soinsu-rub-out-word": "kill-word",
}


def source(path):
    return (ROOT / path).read_text(encoding="utf-8")


def between(text, start, end):
    """The text from the first start to the end after it."""
    at = text.index(start)
    return text[at:text.index(end, at)]


def c_key(spelled):
    """The bytes libedit binds for a key spelled as in the C++ table."""
    if spelled.startswith("^"):
        return "\x7f" if spelled == "^?" else chr(ord(spelled[1]) & 0x1F)
    return spelled.replace("\\033", "\x1b")


def strings(text):
    """The quoted strings of a C++ or JavaScript list, in order."""
    return [ast.literal_eval(quoted) for quoted in re.findall(r"\"[^\"]*\"|'[^']*'", text)]


class TablesAgree(unittest.TestCase):
    def test_the_editing_keys_are_bound_alike(self):
        native = between(source("src/libedit_reader.cpp"), "bindings[][2] = {", "};")
        page = between(source("web/line_editor.js"), "const KEYS = new Map([", "]);")
        native_keys = {c_key(key): ACTIONS.get(function, function)
                       for key, function in re.findall(r'\{"([^"]+)", "([a-z-]+)"\}', native)}
        page_keys = {ast.literal_eval(f"'{key}'"): action
                     for key, action in re.findall(r"\['((?:[^'\\]|\\.)+)', '([a-z-]+)'\]", page)}
        self.assertGreater(len(native_keys), 20)
        self.assertEqual(native_keys, page_keys)

    def test_the_locale_rule_has_the_same_tables(self):
        native = source("src/terminal_locale.cpp")
        node = source("web/node_terminal.js")
        for cpp, js in (("locale_variables", "LOCALE_VARIABLES"), ("plain_locales", "PLAIN_LOCALES"),
                        ("utf8_names", "UTF8_NAMES")):
            with self.subTest(table=cpp):
                ours = strings(between(native, f"{cpp}[] = {{", "}"))
                theirs = strings(between(node, f"{js} = [", "]"))
                self.assertTrue(ours)
                self.assertEqual(ours, theirs)

    def test_as_many_typed_lines_are_kept(self):
        native = re.search(r"lines_kept = (\d+);", source("src/libedit_reader.cpp"))
        page = re.search(r"LINES_KEPT = (\d+);", source("web/line_editor.js"))
        self.assertEqual(page.group(1), native.group(1))

    def test_the_same_signals_end_the_program(self):
        native = source("src/terminal_signals.cpp")
        caught = set()
        for table in ("ending_signals[] = {", "fault_signals[] = {"):
            caught |= set(re.findall(r"\bSIG[A-Z0-9]+\b", between(native, table, "};")))
        node = set(strings(between(source("web/node_terminal.js"), "CAUGHT_SIGNALS = [", "];")))
        self.assertIn("SIGTERM", caught)
        # node keeps these for itself (node_terminal.js says why).
        self.assertEqual(node, caught - {"SIGPIPE", "SIGUSR1", "SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL"})

    def test_a_hung_up_terminal_is_given_as_long(self):
        seconds, nanoseconds = re.search(r"hang_up_grace\{(\d+), (\d+)\}", source("src/terminal_signals.cpp")).groups()
        node = re.search(r"HANG_UP_GRACE_MS = (\d+);", source("web/node_terminal.js")).group(1)
        self.assertEqual(int(node), int(seconds) * 1000 + int(nanoseconds) // 1000000)

    def test_node_passes_on_every_locale_variable_the_program_reads(self):
        read = set(strings(between(source("src/terminal_locale.cpp"), "locale_variables[] = {", "}")))
        read |= set(strings(between(source("src/command_line.cpp"), "message_variables[] = {", "}")))
        passed = set(strings(between(source("web/node_main.js"), "['LANGUAGE'", "]")))
        self.assertEqual(passed, read)


if __name__ == "__main__":
    unittest.main(verbosity=2)
