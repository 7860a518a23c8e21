"""The three line editors (libedit natively, the page's editor under node
at a terminal, and the same in the page) must answer the same keys with
the same line. editors_agree.json holds a few hundred sequences of keys a
person types, made from a fixed seed, and the product lines the native
program answers them with; this types each, a key at a time, into a
program at a pty and checks its answers against those. page_test.js
types them into the page. A line could lose its digits and end the
session as 0, so each sequence ends with Ctrl-A, 1 and Return.

Usage: editors_agree.py SOINSU          (checks SOINSU's answers)
       editors_agree.py SOINSU --write  (makes the sequences and takes
                                         the native SOINSU's answers)
"""

import json
import os
import pathlib
import random
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from terminal_harness import PROMPT_UTF8, Pty, locale_env  # noqa: E402

FIXTURE = pathlib.Path(__file__).with_name("editors_agree.json")
SEED = 20270103
COUNT = 320

# The keys by name, as an xterm sends them; a one-character token is that
# character typed, and UNDECODABLE a byte that does not decode (the page,
# which cannot be sent one, gets a character code page 932 lacks).
NAMED = {
    "Left": b"\x1b[D", "Right": b"\x1b[C", "Home": b"\x1b[H", "End": b"\x1b[F",
    "Backspace": b"\x7f", "Delete": b"\x1b[3~", "Up": b"\x1b[A", "Down": b"\x1b[B",
    "Ctrl-A": b"\x01", "Ctrl-E": b"\x05", "Ctrl-K": b"\x0b", "Ctrl-U": b"\x15", "Ctrl-W": b"\x17",
    "Return": b"\r",
}
UNDECODABLE = "Undecodable"
ENDING = ["Ctrl-A", "1", "Return"]

# Sequences that once answered differently, kept whatever the seed makes.
FIXED = [
    ["1", UNDECODABLE, "Backspace", "2"],  # node took the byte and the 1 before it
    ["1", "2", "3", "Down"],  # libedit's Down emptied the line
    ["Up", "9", "Up"],  # libedit's Up past the oldest dropped the 9
    ["4", "+", "5", " ", "6", "Ctrl-W", "Ctrl-W"],  # libedit's Ctrl-W cut from the line's start
]


def make_sequences():
    chosen = random.Random(SEED)
    kinds = [
        (40, "0123456789"),
        (10, "ax+-. "),
        (5, "あ８"),
        (4, [UNDECODABLE]),
        (41, [name for name in NAMED if name != "Return"]),
    ]
    weights = [weight for weight, _ in kinds]
    sequences = [list(fixed) for fixed in FIXED]
    while len(sequences) < COUNT:
        keys = []
        for _ in range(chosen.randint(1, 10)):
            _, choices = chosen.choices(kinds, weights)[0]
            keys.append(chosen.choice(list(choices)))
        sequences.append(keys)
    return [keys + ENDING for keys in sequences]


def key_bytes(token):
    if token in NAMED:
        return NAMED[token]
    if token == UNDECODABLE:
        return b"\xff"
    return token.encode("utf-8")


def answers_of(soinsu, sequences):
    """The product lines soinsu answers the sequences with, in one session."""
    terminal = Pty([soinsu], locale_env(LANG="C.UTF-8"))
    try:
        terminal.read_until(PROMPT_UTF8)
        for count, keys in enumerate(sequences, start=2):
            terminal.wait_for_editing()
            for token in keys:
                terminal.type(key_bytes(token))
            terminal.read_until(PROMPT_UTF8, times=count)
        status, screen, _ = terminal.quit()
    finally:
        terminal.close()
    if status != 0:
        raise AssertionError(f"the session ended with {status}")
    return [line.decode("utf-8") for line in re.findall(rb"\r\n(\d+ =[^\r\n]*)\r\n", screen)]


class EditorsAgree(unittest.TestCase):
    def test_the_answers_are_the_native_programs(self):
        fixture = json.loads(FIXTURE.read_text(encoding="utf-8"))
        self.assertGreaterEqual(len(fixture["sequences"]), 300)
        got = answers_of(SOINSU, fixture["sequences"])
        differing = [(keys, wanted, answer)
                     for keys, wanted, answer in zip(fixture["sequences"], fixture["answers"], got)
                     if wanted != answer]
        self.assertEqual(len(got), len(fixture["answers"]))
        self.assertEqual(differing[:5], [], f"{len(differing)} sequences answered otherwise")


if __name__ == "__main__":
    SOINSU = os.path.abspath(sys.argv.pop(1))
    if sys.argv[1:] == ["--write"]:
        sequences = make_sequences()
        answers = answers_of(SOINSU, sequences)
        assert len(answers) == len(sequences), (len(answers), len(sequences))
        rows = lambda items: ",\n".join(json.dumps(item, ensure_ascii=False) for item in items)  # noqa: E731
        FIXTURE.write_text(f'{{"seed": {SEED},\n"sequences": [\n{rows(sequences)}\n],\n'
                           f'"answers": [\n{rows(answers)}\n]}}\n', encoding="utf-8")
    else:
        unittest.main(verbosity=2)
