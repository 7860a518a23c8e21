"""Writes the web build's tables of the Chinese and Japanese character sets
that the native program converts its messages into with glibc's iconv, read
off the glibc iconv of the host that runs it, so that under node the
program writes every character of them as it does natively, and refuses
every one it refuses. The web build's C library writes none of them as
glibc does (musl lacks CP932, GB18030, GBK and GB2312, and writes others
with codes of its own); web/charsets.js writes them from these tables.

The tables are kept in the tree, as web/charset_tables.js, and the build
reads that file: the packages are the same whatever the build host's
glibc. With --check the tables are read again and held to the file; a
difference is printed by set and character, for a maintainer to decide
whether the newer glibc is right, and to write the file again.

Each set is read whole: every character of the Basic Multilingual Plane is
converted alone, and past it a sample that shows whether the set writes
the other planes, which only GB18030 does, in its order from 0x90308130.
ISO-2022-JP, which shifts between sets of codes with escapes, is also read
after a character of each such set, which says which characters that set
has a code for: glibc keeps the set in force while the next character has
a code in it, and escapes to the first set with one otherwise.

The names each set goes by are those of the gconv-modules of the glibc
that runs this, where the locale's name finds them natively.

Usage: charset_tables.py OUT_JS
       charset_tables.py --check TREE_JS
"""
import ctypes
import difflib
import glob
import os
import platform
import re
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


def gconv_folders():
    """The folders the running glibc reads its gconv-modules from: those of
    GCONV_PATH, then its own, the gconv folder beside the libc.so.6 this
    process has loaded."""
    folders = [folder for folder in os.environ.get("GCONV_PATH", "").split(":") if folder]
    with open("/proc/self/maps") as maps:
        loaded = {line.split()[-1] for line in maps if re.search(r"/libc\.so\.6$", line.strip())}
    if len(loaded) != 1:
        raise SystemExit(f"charset_tables.py: not one glibc loaded, but {sorted(loaded)}")
    return folders + [os.path.join(os.path.dirname(os.path.realpath(loaded.pop())), "gconv")]


def names_of(wanted):
    """Every name the running glibc's gconv-modules give each set, in upper
    case, as iconv_open compares them, mapped to the set's own name."""
    found = {name: name for name in wanted}
    folders = gconv_folders()
    lists = []
    for folder in folders:
        lists.append(os.path.join(folder, "gconv-modules"))
        lists += sorted(glob.glob(os.path.join(folder, "gconv-modules.d", "*.conf")))
    own = os.path.join(folders[-1], "gconv-modules")
    if not os.path.exists(own):
        raise SystemExit(f"charset_tables.py: glibc's {own} not found")
    upper = {name.upper(): name for name in wanted}
    defined = set()
    for path in lists:
        if not os.path.exists(path):
            continue
        for line in open(path, encoding="utf-8"):
            words = [word.rstrip("/").upper() for word in line.split()]
            if len(words) >= 3 and words[0] == "ALIAS" and words[2] in upper:
                found[words[1]] = upper[words[2]]
            elif len(words) >= 3 and words[0] == "MODULE":
                defined |= {upper[word] for word in words[1:3] if word in upper}
    if undefined := sorted(set(wanted) - defined):
        # The lists that define a set give its other names too: one not
        # read would leave them out.
        raise SystemExit(f"charset_tables.py: no module of {', '.join(undefined)} in {lists}")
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


def unsigned(number):
    """The number that signed made number of."""
    return number // 2 if number % 2 == 0 else -(number + 1) // 2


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


def tables_text():
    """The file of the tables, as this host's glibc gives them."""
    lines = [
        "// The Chinese and Japanese character sets as glibc's iconv writes them,",
        f"// read off {platform.libc_ver()[0]} {platform.libc_ver()[1]} by web/charset_tables.py for web/charsets.js:",
        "// every name of each, and each set's designations and codes. Not to be",
        "// edited: charset_tables.py writes it again.",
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
    return "\n".join(lines)


def read_runs(text):
    """The (number, code point) pairs that runs_text wrote as text."""
    digits = []
    number = shift = 0
    for char in text:
        digit = BASE64.index(char)
        number |= (digit & 31) << shift
        shift += 5
        if not digit & 32:
            digits.append(number)
            number = shift = 0
    pairs = set()
    number_end = cp_end = 0
    for step, cp_step, length in zip(digits[0::3], digits[1::3], digits[2::3]):
        number = number_end + unsigned(step)
        cp = cp_end + unsigned(cp_step)
        pairs |= {(number + k, cp + k) for k in range(length + 1)}
        number_end, cp_end = number + length + 1, cp + length + 1
    return pairs


def read_tables(text):
    """The names, and each set's escapes, beyond and (number, code point)
    pairs, of a file that tables_text wrote."""
    named, listed = text.split("  sets: {")
    names = dict(re.findall(r"^    '([^']+)': '([^']+)',$", named, re.M))
    sets = {}
    for name, body in re.findall(r"^    '([^']+)': \{\n(.*?)^    \},$", listed, re.M | re.S):
        field = dict(re.findall(r"^      (\w+): (.*),$", body, re.M))
        pairs = read_runs(field["runs"].strip("'"))
        if "base" in field:
            pairs |= sets[field["base"].strip("'")]["pairs"] - read_runs(field["removed"].strip("'"))
        sets[name] = {"escapes": field["escapes"], "beyond": field["beyond"], "pairs": pairs}
    return names, sets


def code_name(number):
    """A code's number as its designation and bytes."""
    designation, code = divmod(number, 2**32)
    return f"{code:X}" + (f" after escape {designation}" if designation else "")


def differences(tree, host):
    """What the host's tables say otherwise than the tree's, a line each,
    by name, set and character."""
    (tree_names, tree_sets), (host_names, host_sets) = read_tables(tree), read_tables(host)
    lines = []
    for name in sorted(set(tree_names) | set(host_names)):
        if tree_names.get(name) != host_names.get(name):
            lines.append(f"the name {name}: {tree_names.get(name)} in the tree, {host_names.get(name)} here")
    for name in SETS:
        tree_set, host_set = tree_sets.get(name), host_sets.get(name)
        if tree_set is None or host_set is None:
            lines.append(f"{name}: {'not in the tree' if tree_set is None else 'not read here'}")
            continue
        for field in ("escapes", "beyond"):
            if tree_set[field] != host_set[field]:
                lines.append(f"{name} {field}: {tree_set[field]} in the tree, {host_set[field]} here")
        by_character = {}
        for side, pairs in (("tree", tree_set["pairs"]), ("host", host_set["pairs"])):
            for number, cp in pairs:
                by_character.setdefault(cp, {"tree": set(), "host": set()})[side].add(number)
        for cp, codes in sorted(by_character.items()):
            if codes["tree"] != codes["host"]:
                said = [", ".join(code_name(n) for n in sorted(codes[side])) or "none" for side in ("tree", "host")]
                lines.append(f"{name} U+{cp:04X}: {said[0]} in the tree, {said[1]} here")
    return lines


def main():
    if sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as kept:
            tree = kept.read()
        host = tables_text()
        if host == tree:
            return
        found = differences(tree, host)
        if not found:  # the same tables, written otherwise
            found = list(difflib.unified_diff(tree.splitlines(), host.splitlines(), "tree", "here", lineterm=""))[:40]
        print(f"{sys.argv[2]} differs from the tables of this host's "
              f"{platform.libc_ver()[0]} {platform.libc_ver()[1]}:", *found[:60], sep="\n")
        if len(found) > 60:
            print(f"... and {len(found) - 60} more")
        print("If this glibc is right, write the file again: python3 web/charset_tables.py web/charset_tables.js")
        sys.exit(1)
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write(tables_text())


if __name__ == "__main__":
    main()
