"""The program's messages as text; it writes them as code page 932 bytes."""

import pathlib
import re

# The title's "ver 0.40" is the program's own text, whatever the release;
# the release is project()'s VERSION in CMakeLists.txt.
TITLE = "素因数分解 ver 0.40 programmed By Quillmar 1997.08.29\n"
INSTRUCTION = "終了するためには、０を入力しリターンキーを押してください\n"
PROGRESS = "計算中...\n"
PROMPT = TITLE + INSTRUCTION


def seconds_line(seconds):
    return f"{seconds} 秒かかりました\n"


def _primes_to(limit):
    sieve = bytearray([1]) * (limit + 1)
    sieve[0:2] = b"\0\0"
    for p in range(2, int(limit**0.5) + 1):
        if sieve[p]:
            sieve[p * p :: p] = bytes(len(range(p * p, limit + 1, p)))
    return [p for p in range(limit + 1) if sieve[p]]


# Every prime up to the square root of 2^31.
_PRIMES = _primes_to(46341)


def factors(n):
    """The prime factorization of 1 <= n < 2^31, as (prime, exponent) pairs."""
    result = []
    for p in _PRIMES:
        if p * p > n:
            break
        exponent = 0
        while n % p == 0:
            n //= p
            exponent += 1
        if exponent:
            result.append((p, exponent))
    if n > 1:
        result.append((n, 1))
    return result


# The primes from 44000 to 48000, whose neighbours' products lie near 2^31.
PRIMES_NEAR_THE_ROOT = [p for p in _primes_to(48000) if p > 44000]


def answer(n):
    """The echo and the product line the program writes for the value n >= 1."""
    rows = factors(n)
    largest = rows[-1][0] if rows else 1
    echo = str(largest) if largest % 2 == 1 and largest * largest > n else ""
    powers = [f"{p}" if e == 1 else f"{p}^{e}" for p, e in rows] or ["1"]
    return echo, f"{n} =" + "*".join(powers)


def report(echo, product, seconds=0):
    """What the program writes for a query once its line is read, up to the
    next prompt: the progress line, the echo line, the seconds line, the
    product line and its two empty lines, and the title and instruction."""
    return PROGRESS + echo + "\n" + seconds_line(seconds) + product + "\n\n\n" + PROMPT


def answered(n, seconds=0):
    """The same for the value n >= 1."""
    return report(*answer(n), seconds)


def release():
    """The release, as project() names it in CMakeLists.txt."""
    cmake_lists = (pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    return re.search(r"project\(soinsu\s+VERSION\s+([0-9.]+)", cmake_lists).group(1)
