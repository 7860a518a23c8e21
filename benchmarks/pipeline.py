"""Whole-program benchmark: heavy queries streamed through a pipe.

Usage: pipeline.py SOINSU REPLAY_OUTPUT [--queries N]

Feeds N queries (primes and products of two primes near 2^31, the slowest
kinds) to soinsu through a pipe, then the same numbers to GNU factor, then
to replay_output, which writes soinsu's recorded output with the same line
pattern and computes nothing. Prints the wall time of each, their ratios,
and soinsu's peak memory. It asserts nothing about time.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time


def is_prime(n):
    if n < 2:
        return False
    if n % 2 == 0:
        return n == 2
    d = 3
    while d * d <= n:
        if n % d == 0:
            return False
        d += 2
    return True


def heavy_numbers(count):
    """Half primes just below 2^31, half products of two primes near 46340."""
    primes = []
    n = 2**31 - 1
    while len(primes) < (count + 1) // 2:
        if is_prime(n):
            primes.append(n)
        n -= 2
    small = [p for p in range(46341, 40000, -1) if is_prime(p)]
    semiprimes = []
    for i, p in enumerate(small):
        for q in small[i:]:
            if p * q < 2**31 and len(semiprimes) < count // 2:
                semiprimes.append(p * q)
    numbers = [x for pair in zip(primes, semiprimes) for x in pair]
    numbers += primes[len(semiprimes):]
    return numbers[:count]


def peak_memory_kib(pid):
    """The peak resident memory of a running process, from /proc."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def timed_run(argv, queries, stdout_file):
    """Runs argv on the queries written through a pipe, then "0".

    Returns the seconds until the answer to the last query is written, and
    the peak memory then (read from /proc while the program waits for its
    last line, since the rusage of a child also counts the parent it was
    forked from).
    """
    process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    instruction = "終了するためには".encode("cp932")
    answered = threading.Event()

    def drain():
        seen = 0
        tail = b""
        for chunk in iter(lambda: process.stdout.read1(65536), b""):
            stdout_file.write(chunk)
            window = tail + chunk
            seen += window.count(instruction) - tail.count(instruction)
            tail = window[-len(instruction) :]
            if seen > len(queries):
                answered.set()
        answered.set()

    def feed():
        try:
            process.stdin.write("".join(f"{n}\n" for n in queries).encode())
            process.stdin.flush()
        except BrokenPipeError:
            pass

    start = time.perf_counter()
    reader = threading.Thread(target=drain)
    writer = threading.Thread(target=feed)
    reader.start()
    writer.start()
    answered.wait()
    elapsed = time.perf_counter() - start
    peak = peak_memory_kib(process.pid)
    writer.join()
    try:
        process.stdin.write(b"0\n")
        process.stdin.close()
    except BrokenPipeError:
        pass
    reader.join()
    if process.wait() != 0:
        sys.exit(f"{argv[0]} ended with status {process.returncode}")
    return elapsed, peak


def timed_filter(argv, queries):
    """Runs argv with the queries as its whole input; returns the seconds."""
    start = time.perf_counter()
    subprocess.run(argv, input="".join(f"{n}\n" for n in queries).encode(), stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("soinsu")
    parser.add_argument("replay_output")
    parser.add_argument("--queries", type=int, default=10000)
    args = parser.parse_args()

    numbers = heavy_numbers(args.queries)
    with tempfile.TemporaryDirectory() as scratch:
        recording = os.path.join(scratch, "soinsu.out")
        with open(recording, "wb") as out:
            soinsu_s, soinsu_kib = timed_run([args.soinsu], numbers, out)
        with open(os.devnull, "wb") as null:
            replay_s, _ = timed_run([args.replay_output, recording], numbers, null)
        factor_s = timed_filter(["factor"], numbers)
        output_bytes = os.path.getsize(recording)

    print(f"{len(numbers)} heavy queries, {output_bytes} bytes of output")
    print(f"soinsu          {soinsu_s:8.3f} s  {soinsu_s / len(numbers) * 1e6:8.1f} us per query")
    print(f"GNU factor      {factor_s:8.3f} s")
    print(f"replay_output   {replay_s:8.3f} s  (the same output, nothing computed)")
    print(f"soinsu / factor         {soinsu_s / factor_s:6.2f}")
    print(f"soinsu / replay_output  {soinsu_s / replay_s:6.2f}")
    print(f"soinsu peak memory      {soinsu_kib / 1024:6.2f} MiB")


if __name__ == "__main__":
    main()
