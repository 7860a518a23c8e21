"""The English and the Japanese README say the same: as many sections,
and the same commands and outputs in their code blocks, in the same order,
but for the placeholders in angle brackets, which each writes in its own
language (<this repository's address>, <このリポジトリのアドレス>).

Usage: readmes.py README.md README.ja.md"""

import re
import sys
import unittest

PLACEHOLDER = re.compile(r"<[^<>\n]*[^\x00-\x7f ][^<>\n]*>|<[a-z][a-z' ]* [a-z' ]*>")


def sections(text):
    return re.findall(r"^## .*$", text, re.M)


def code_blocks(text):
    """The fenced code blocks, their placeholders made alike."""
    return [PLACEHOLDER.sub("<...>", block) for block in re.findall(r"^```\n(.*?)^```$", text, re.M | re.S)]


class Readmes(unittest.TestCase):
    def setUp(self):
        with open(ENGLISH, encoding="utf-8") as english, open(JAPANESE, encoding="utf-8") as japanese:
            self.english, self.japanese = english.read(), japanese.read()

    def test_the_same_number_of_sections(self):
        self.assertEqual(len(sections(self.japanese)), len(sections(self.english)),
                         f"{sections(self.english)} against {sections(self.japanese)}")

    def test_the_same_code_blocks_in_the_same_order(self):
        english, japanese = code_blocks(self.english), code_blocks(self.japanese)
        for number, (said, translated) in enumerate(zip(english, japanese), start=1):
            self.assertEqual(translated, said, f"code block {number} differs")
        self.assertEqual(len(japanese), len(english), "one README has more code blocks")


if __name__ == "__main__":
    ENGLISH, JAPANESE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
