"""The web build's Chinese and Japanese character sets (web/charsets.js,
over the tables the build made) against this host's glibc iconv, which
the native program converts with: every character of the Basic
Multilingual Plane alone, each also after a character of every designation
of a set that shifts between them, a sample of the planes past it,
Unicode's tag characters, and texts that mix them, in every set; and every
name of each set is one iconv opens. Any difference fails the test.

Usage: charsets_agree.py NODE CHARSET_TABLES_JS CHARSETS_JS
"""
import json
import os
import random
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
import charset_tables  # noqa: E402

NODE, TABLES, CHARSETS = sys.argv[1:4]

# Encodes each text of the JSON list on standard input into the set named
# by argv[1], printing a JSON list of hex strings (null for a text refused).
ENCODE = r"""
const fs = require('fs');
const vm = require('vm');
const context = {};
vm.createContext(context);
vm.runInContext(fs.readFileSync(process.argv[2], 'utf8') + fs.readFileSync(process.argv[3], 'utf8') +
  ';this.charsets = soinsu_charsets;', context);
const encoder = context.charsets.encoder(process.argv[1]);
const texts = JSON.parse(fs.readFileSync(0, 'utf8'));
process.stdout.write(JSON.stringify(texts.map((text) => {
  const bytes = encoder === null ? null : encoder.encode(text);
  return bytes === null ? null : Buffer.from(bytes).toString('hex');
})));
"""


def table_names():
    """The names the tables give, each with the set it names."""
    script = ("const fs = require('fs'); const vm = require('vm'); const context = {}; vm.createContext(context);"
              "vm.runInContext(fs.readFileSync(process.argv[1], 'utf8') + ';this.t = soinsu_charset_tables;', context);"
              "process.stdout.write(JSON.stringify(context.t.names));")
    return json.loads(subprocess.run([NODE, "-e", script, TABLES], capture_output=True, check=True).stdout)


def encoded(name, texts):
    """Each text as web/charsets.js writes it into the set, as hex or None."""
    run = subprocess.run([NODE, "-e", ENCODE, name, TABLES, CHARSETS], input=json.dumps(texts).encode(),
                         capture_output=True, check=True)
    return json.loads(run.stdout)


def texts_for(name):
    """Every character of the first plane alone; after a character of each
    designation, for a set with them; the sample past the first plane and
    the tag characters; and mixed texts."""
    convert = charset_tables.Converter(name)
    singles = [chr(cp) for cp in charset_tables.characters()]
    texts = singles + [chr(cp) for cp in charset_tables.SAMPLED_BEYOND] + [chr(cp) for cp in charset_tables.TAGS]
    written = [text for text in singles if convert(text) is not None]
    leads = {}
    for text in written:
        out = convert(text)
        if len(out) > 1 and out[0] == charset_tables.ESCAPE:
            leads.setdefault(out[: charset_tables.ESCAPE_LENGTH], text)
    for lead in leads.values():
        texts += [lead + text for text in singles]
    chosen = random.Random(name)
    for _ in range(2000):
        texts.append("".join(chosen.choice(written) for _ in range(chosen.randint(2, 8))))
    return texts


class Charsets(unittest.TestCase):
    def test_every_name_is_one_iconv_opens(self):
        for name, charset in table_names().items():
            with self.subTest(name=name):
                charset_tables.Converter(name)
                self.assertIn(charset, charset_tables.SETS)

    def test_every_set_writes_as_glibc(self):
        for name in charset_tables.SETS:
            with self.subTest(charset=name):
                convert = charset_tables.Converter(name)
                texts = texts_for(name)
                ours = encoded(name, texts)
                differ = []
                for text, mine in zip(texts, ours):
                    theirs = convert(text)
                    theirs = None if theirs is None else theirs.hex()
                    if mine != theirs:
                        differ.append((" ".join(f"U+{ord(c):04X}" for c in text), mine, theirs))
                self.assertEqual(differ[:20], [], f"{len(differ)} of {len(texts)} texts differ (ours, glibc's)")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
