"""Makes the page's font: the glyphs of Noto Sans Mono CJK JP for every
character that the program and the page write, and ASCII and its
full-width forms, which an input method types, as a WOFF2 data URL in a
style sheet, so that the page draws Japanese where no CJK font is
installed, from file:// too. The characters are read from what the
program writes under node and from the page's own files, so a new message
cannot miss its glyphs. Also writes the font's licence.

Usage: font_subset.py NODE SOINSU_JS PYFTSUBSET FONT_COLLECTION DEBIAN_COPYRIGHT
                      OUT_CSS OUT_LICENCE PAGE_FILE...
"""
import base64
import os
import subprocess
import sys
import tempfile

# The face of NotoSansCJK-Regular.ttc that is Noto Sans Mono CJK JP.
MONO_JP = 5
FAMILY = "soinsu Noto Sans Mono CJK JP"
# A session that writes every message: the title, the instruction, the
# progress line and the seconds, once for a number and once for 0.
SESSION = b"12\n0\n"


def written_by_program(node, program):
    env = {key: value for key, value in os.environ.items() if not key.startswith("LC_") and key != "LANG"}
    run = subprocess.run([node, program], input=SESSION, capture_output=True, env=env, check=True)
    return run.stdout.decode("cp932")


def font_names(pyftsubset, collection):
    """Returns the face's copyright and version, read with the fonttools
    that pyftsubset runs on, which the Python running this may lack."""
    interpreter = open(pyftsubset, encoding="utf-8").readline()[2:].strip()
    script = ("import sys; from fontTools.ttLib import TTFont\n"
              f"names = TTFont(sys.argv[1], fontNumber={MONO_JP})['name']\n"
              "print(names.getDebugName(0)); print(names.getDebugName(5))")
    run = subprocess.run([interpreter, "-c", script, collection], capture_output=True, text=True, check=True)
    return run.stdout.splitlines()


def debian_licence(copyright_path, name):
    """Returns the text of the licence stanza name of a Debian copyright file."""
    lines = open(copyright_path, encoding="utf-8").read().split("\n")
    # The stanza that holds the text, not the Files one that names it.
    start = len(lines) - lines[::-1].index(f"License: {name}")
    text = []
    for line in lines[start:]:
        if not line.startswith(" "):
            break
        text.append("" if line == " ." else line[1:])
    return "\n".join(text).strip("\n") + "\n"


def main():
    node, program, pyftsubset, collection, copyright_path, out_css, out_licence, *page_files = sys.argv[1:]
    characters = {chr(code) for code in range(0x20, 0x7F)} | {chr(code) for code in range(0xFF01, 0xFF5F)}
    characters |= set(written_by_program(node, program))
    for page_file in page_files:
        characters |= set(open(page_file, encoding="utf-8").read())
    characters = sorted(c for c in characters if c.isprintable())

    with tempfile.TemporaryDirectory() as scratch:
        text_file = os.path.join(scratch, "text.txt")
        with open(text_file, "w", encoding="utf-8") as out:
            out.write("".join(characters))
        woff2 = os.path.join(scratch, "subset.woff2")
        subprocess.run([pyftsubset, collection, f"--font-number={MONO_JP}", f"--text-file={text_file}",
                        "--flavor=woff2", f"--output-file={woff2}"], check=True)
        data = open(woff2, "rb").read()

    with open(out_css, "w", encoding="utf-8") as css:
        css.write(f'/* {len(characters)} characters of Noto Sans Mono CJK JP, SIL Open Font Licence 1.1 */\n'
                  f'@font-face {{ font-family: "{FAMILY}"; font-display: block;\n'
                  f'  src: url(data:font/woff2;base64,{base64.b64encode(data).decode()}) format("woff2"); }}\n')
    with open(out_licence, "w", encoding="utf-8") as licence:
        copyright_notice, version = font_names(pyftsubset, collection)
        licence.write(f"==== Noto Sans Mono CJK JP {version.split(';')[0]} (OFL-1.1), from Debian's fonts-noto-cjk:\n"
                      "the page holds the glyphs of the characters it shows.\n\n"
                      f"{copyright_notice}\n\n")
        licence.write(debian_licence(copyright_path, "SIL-1.1"))


if __name__ == "__main__":
    main()
