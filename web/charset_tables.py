"""Writes the web build's tables of the Chinese and Japanese character sets
that the native program converts its messages into with glibc's iconv, read
off this host's own glibc iconv, so that under node the program writes
every character of them as it does natively, and refuses every one it
refuses. The web build's C library writes none of them as glibc does (musl
lacks CP932, GB18030, GBK and GB2312, and writes others with codes of its
own); web/charsets.js writes them from these tables.

Each set is read whole: every character of the Basic Multilingual Plane is
converted alone, and past it a sample that shows whether the set writes
the other planes, which only GB18030 does, in its order from 0x90308130.
ISO-2022-JP, which shifts between sets of codes with escapes, is also read
after a character of each such set, which says which characters that set
has a code for: glibc keeps the set in force while the next character has
a code in it, and escapes to the first set with one otherwise.

The names each set goes by are those of glibc's gconv-modules, where the
locale's name finds them natively.

Usage: charset_tables.py OUT_JS
"""
import ctypes
import glob
import os
import platform
import sys

# The sets, by the name glibc's modules give each.
SETS = ["SJIS", "CP932", "IBM943", "IBM932", "ISO-2022-JP", "EUC-JP", "EUC-JP-MS", "EUC-CN", "GBK", "GB18030"]
# The code points past the Basic Multilingual Plane read: the first and the
# last of each 4096, and the last of Unicode.
SAMPLED_BEYOND = sorted({cp for start in range(0x10000, 0x110000, 0x1000) for cp in (start, start + 0xFFF)})
TAGS = range(0xE0000, 0xE0080)  # Unicode's tag characters
GB18030_BEYOND = 0x90308130  # the code of U+10000, whence the planes past the first follow in order
ESCAPE = 0x1B
ESCAPE_LENGTH = 3  # ESC ( B, ESC ( J, ESC $ B: every designation of ISO-2022-JP
BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

libc = ctypes.CDLL(None, use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]
FAILED = ctypes.c_size_t(-1).value


class Converter:
    """glibc's iconv from UTF-8 into one set."""

    def __init__(self, name):
        self.cd = libc.iconv_open(name.encode(), b"UTF-8")
        if self.cd is None or self.cd == FAILED:
            raise SystemExit(f"charset_tables.py: this host's iconv cannot convert into {name}")

    def __call__(self, text):
        """The bytes of text, back in the initial shift state at its end,
        or None when a character of it has none."""
        source = text.encode("utf-8")
        space = 8 * len(source) + 16
        into = ctypes.create_string_buffer(space)
        in_ptr = ctypes.c_char_p(source)
        in_left = ctypes.c_size_t(len(source))
        out_ptr = ctypes.cast(into, ctypes.c_char_p)
        out_left = ctypes.c_size_t(space)
        libc.iconv(self.cd, None, None, None, None)
        if libc.iconv(self.cd, ctypes.byref(in_ptr), ctypes.byref(in_left), ctypes.byref(out_ptr),
                      ctypes.byref(out_left)) != 0 or in_left.value != 0:
            return None
        if libc.iconv(self.cd, None, None, ctypes.byref(out_ptr), ctypes.byref(out_left)) == FAILED:
            return None
        return into.raw[: space - out_left.value]


def characters():
    """Every character of the Basic Multilingual Plane."""
    return [cp for cp in range(0x10000) if not 0xD800 <= cp < 0xE000]


def read_set(name):
    """Returns the set's designations (their escapes, the initial set
    first, b"" for a set without them), its codes as (code point,
    designation, bytes), those of each character in glibc's order of
    preference, and what it writes past the first plane (read_beyond)."""
    convert = Converter(name)
    alone = {cp: convert(chr(cp)) for cp in characters()}
    escaped = {cp: out for cp, out in alone.items() if out is not None and len(out) > 1 and out[0] == ESCAPE}
    if not escaped:
        codes = [(cp, 0, out) for cp, out in sorted(alone.items()) if out is not None]
        escapes = [b""]
    else:
        codes, escapes = read_shifting(convert, alone, escaped)
    return escapes, codes, read_beyond(name, convert)


def read_beyond(name, convert):
    """What the set writes past the first plane: ("ordered", the code of
    U+10000) for GB18030, which writes every code point in order, or
    ("dropped", first, last) for a set that writes Unicode's tag
    characters as nothing, as glibc writes them into a set that lacks them,
    or None."""
    tags = [convert(chr(cp)) for cp in TAGS]
    written = {cp: convert(chr(cp)) for cp in SAMPLED_BEYOND}
    if all(out == gb18030_beyond(cp) for cp, out in written.items()) and all(
            out == gb18030_beyond(cp) for cp, out in zip(TAGS, tags)):
        return ("ordered", GB18030_BEYOND)
    if all(out is None for cp, out in written.items() if cp not in TAGS):
        if all(out == b"" for out in tags):
            return ("dropped", TAGS[0], TAGS[-1])
        if all(out is None for out in tags):
            return None
    raise SystemExit(f"charset_tables.py: {name} writes the planes past the first as web/charsets.js does not")


def gb18030_beyond(cp):
    """GB18030's four bytes for a code point past U+FFFF."""
    n = cp - 0x10000
    first = GB18030_BEYOND >> 24
    return bytes([first + n // 12600, 0x30 + n // 1260 % 10, 0x81 + n // 10 % 126, 0x30 + n % 10])


def read_shifting(convert, alone, escaped):
    """read_set for a set that escapes between designations."""
    back = {out[-ESCAPE_LENGTH:] for out in escaped.values()}
    if len(back) != 1:
        raise SystemExit("charset_tables.py: the escape back to the initial set is not one")
    escapes = list(back)
    witness = {}
    for cp, out in sorted(escaped.items()):
        escape = out[:ESCAPE_LENGTH]
        if escape not in escapes:
            escapes.append(escape)
            witness[escape] = cp
    codes = []
    for designation, escape in enumerate(escapes):
        if designation == 0:
            for cp, out in sorted(alone.items()):
                if out is not None and cp not in escaped:
                    codes.append((cp, 0, out))
            continue
        lead = alone[witness[escape]][:-ESCAPE_LENGTH]
        for cp in characters():
            if alone[cp] is None:
                continue
            out = convert(chr(witness[escape]) + chr(cp))
            follow = out[len(lead) :] if out is not None and out.startswith(lead) else b""
            if follow and follow[0] != ESCAPE:
                codes.append((cp, designation, follow[: len(follow) - ESCAPE_LENGTH]))
    codes.sort()
    # From the initial set glibc takes the character's first designation:
    # the encoder's rule for a character the set in force lacks.
    first = {}
    for cp, designation, _ in codes:
        first.setdefault(cp, designation)
    for cp, out in alone.items():
        chosen = escapes.index(out[:ESCAPE_LENGTH]) if cp in escaped else 0
        if out is not None and first[cp] != chosen:
            raise SystemExit(f"charset_tables.py: U+{cp:04X} is not written in its first designation")
    return codes, escapes


def names_of(wanted):
    """Every name glibc's gconv-modules give each set, in upper case, as
    iconv_open compares them, mapped to the set's own name."""
    found = {name: name for name in wanted}
    lists = []
    for folder in sorted(glob.glob("/usr/lib*/gconv") + glob.glob("/usr/lib*/*/gconv")):
        lists.append(os.path.join(folder, "gconv-modules"))
        lists += sorted(glob.glob(os.path.join(folder, "gconv-modules.d", "*.conf")))
    if not any(os.path.exists(path) for path in lists):
        raise SystemExit("charset_tables.py: glibc's gconv-modules not found")
    upper = {name.upper(): name for name in wanted}
    for path in lists:
        if not os.path.exists(path):
            continue
        for line in open(path, encoding="utf-8"):
            words = line.split()
            if len(words) >= 3 and words[0] == "alias" and words[2].rstrip("/").upper() in upper:
                found[words[1].rstrip("/").upper()] = upper[words[2].rstrip("/").upper()]
    return dict(sorted(found.items()))


def vlq(number, out):
    """Appends number (0 or more) in base 64, five bits a digit, the
    lowest first, a sixth bit on every digit but the last."""
    while True:
        digit = number & 31
        number >>= 5
        out.append(BASE64[digit | (32 if number else 0)])
        if not number:
            return


def signed(number):
    return 2 * number if number >= 0 else -2 * number - 1


def numbered(codes):
    """The codes as (number, code point): a code's number is its
    designation times 2^32 and its bytes read as a big-endian number."""
    return {(designation * 2**32 + int.from_bytes(code, "big"), cp) for cp, designation, code in codes}


def runs_text(pairs):
    """The (number, code point) pairs in the order of their numbers, as
    runs of codes that follow each other for characters that follow each
    other: for each run the step from the last run's end to its number and
    to its character, and its length less one."""
    runs = []
    for number, cp in sorted(pairs):
        if runs and runs[-1][0] + runs[-1][2] == number and runs[-1][1] + runs[-1][2] == cp:
            runs[-1][2] += 1
        else:
            runs.append([number, cp, 1])
    out = []
    number_end = cp_end = 0
    for number, cp, length in runs:
        vlq(signed(number - number_end), out)
        vlq(signed(cp - cp_end), out)
        vlq(length - 1, out)
        number_end, cp_end = number + length, cp + length
    return "".join(out)


def shortest_form(pairs, earlier):
    """The set's codes as written: whole, or as the codes of one of the
    sets earlier, those it lacks of them removed and its own added,
    whichever is shortest: (base or None, removed, added)."""
    best = (None, "", runs_text(pairs))
    for name, base in earlier.items():
        form = (name, runs_text(base - pairs), runs_text(pairs - base))
        if len(form[1]) + len(form[2]) < len(best[1]) + len(best[2]):
            best = form
    return best


def beyond_js(beyond):
    """read_beyond's answer as web/charsets.js reads it."""
    if beyond is None:
        return "null"
    if beyond[0] == "ordered":
        return f"{{ordered: 0x{beyond[1]:X}}}"
    return f"{{dropped: [0x{beyond[1]:X}, 0x{beyond[2]:X}]}}"


def main():
    out_path = sys.argv[1]
    lines = [
        "// The Chinese and Japanese character sets as this host's iconv writes",
        f"// them ({platform.libc_ver()[0]} {platform.libc_ver()[1]}), made by web/charset_tables.py for",
        "// web/charsets.js: every name of each, and each set's designations and",
        "// codes. Not to be edited.",
        "var soinsu_charset_tables = {",
        "  names: {",
    ]
    lines += [f"    '{name}': '{charset}'," for name, charset in names_of(SETS).items()]
    lines += ["  },", "  sets: {"]
    earlier = {}
    for name in SETS:
        escapes, codes, beyond = read_set(name)
        pairs = numbered(codes)
        base, removed, added = shortest_form(pairs, earlier)
        earlier[name] = pairs
        lines.append(f"    '{name}': {{")
        lines.append("      escapes: [" + ", ".join(f"'{escape.hex()}'" for escape in escapes) + "],")
        lines.append(f"      beyond: {beyond_js(beyond)},")
        if base is not None:
            lines.append(f"      base: '{base}',")
            lines.append(f"      removed: '{removed}',")
        lines.append(f"      runs: '{added}',")
        lines.append("    },")
    lines += ["  },", "};", ""]
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
