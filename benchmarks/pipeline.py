"""Whole-program benchmark: the three number sets through pipes.

Usage: pipeline.py SOINSU REPLAY_OUTPUT BENCH_FACTORIZE [--repeat N] [--bulk N] [--min-time SECONDS]

The sets are those of bench_factorize, which writes them: the 1000 largest
primes below 2^31, 1000 products of two primes near 46341, and 20000
uniform random values (the small sets sent 5 times over). For each set,
every program gets the same plumbing: the numbers written into a pipe, its
output read from a pipe.

- End to end: soinsu, then replay_output, which writes soinsu's recorded
  output with the same line buffering and reads a line after each
  instruction line, computing nothing.
- The factoring core: bench_factorize's time per number on every search
  path this CPU runs (soinsu takes the widest), beside GNU factor's, whose
  start-up (one number) is taken off.

- Bulk runs beside GNU factor on the same numbers: --bulk random numbers
  from a file into a file, the same through pipes, and the largest primes
  and the near-root semiprimes through pipes; the median of N runs, with
  the writes per 1,000 queries (where strace is installed) and the peak
  memory.

Each time in the first two tables is the best of N runs. Prints the tables
of ratios and soinsu's peak memory; it asserts nothing about time.
"""

import argparse
import json
import os
import pathlib
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import proc  # noqa: E402
import texts  # noqa: E402

SETS = ("primes", "semiprimes", "random")
INSTRUCTION = texts.INSTRUCTION.encode("cp932")


def piped_run(argv, stdin_bytes, until_prompts=None):
    """Runs argv with stdin_bytes written into its input pipe and its output
    read from a pipe. Returns the seconds until the output ends (or until
    until_prompts instruction lines have come, the input being held open
    until then), the output, and the peak memory in KiB at that moment."""
    process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    output = bytearray()
    done = threading.Event()
    peak = [0]

    def drain():
        seen = 0
        for chunk in iter(lambda: process.stdout.read1(1 << 16), b""):
            start = max(0, len(output) - len(INSTRUCTION))
            output.extend(chunk)
            if until_prompts is not None and not done.is_set():
                seen += output.count(INSTRUCTION, start)
                if seen >= until_prompts:
                    peak[0] = proc.peak_memory_kib(process.pid)
                    done.set()
        done.set()

    start = time.perf_counter()
    reader = threading.Thread(target=drain)
    reader.start()
    process.stdin.write(stdin_bytes)
    process.stdin.flush()
    if until_prompts is None:
        process.stdin.close()
    done.wait()
    elapsed = time.perf_counter() - start
    if until_prompts is not None:
        process.stdin.write(b"0\n")
        process.stdin.close()
    reader.join()
    if process.wait() != 0:
        sys.exit(f"{argv[0]} ended with status {process.returncode}")
    return elapsed, bytes(output), peak[0]


def best(runs, action):
    return min((action() for _ in range(runs)), key=lambda result: result[0])


def timed_run(argv, numbers, through):
    """Runs argv on numbers, its input and output either files or pipes.
    Returns the seconds until it has ended and its output has been read."""
    with tempfile.TemporaryFile() as source, tempfile.TemporaryFile() as sink:
        if through == "files":
            source.write(numbers)
            source.seek(0)
            start = time.perf_counter()
            process = subprocess.Popen(argv, stdin=source, stdout=sink)
        else:
            start = time.perf_counter()
            process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            feeder = threading.Thread(target=lambda: (process.stdin.write(numbers), process.stdin.close()))
            feeder.start()
            while process.stdout.read1(1 << 16):
                pass
            feeder.join()
        if process.wait() != 0:
            sys.exit(f"{argv[0]} ended with status {process.returncode}")
        return time.perf_counter() - start


def writes_per_thousand(argv, numbers):
    """The write calls argv makes per 1,000 numbers from a file into a
    file, counted by strace; None where strace is not installed."""
    strace = shutil.which("strace")
    if strace is None:
        return None
    with tempfile.TemporaryDirectory() as scratch:
        source = pathlib.Path(scratch, "in")
        source.write_bytes(numbers)
        trace = pathlib.Path(scratch, "trace")
        with open(source, "rb") as stdin, open(os.devnull, "wb") as stdout:
            subprocess.run(
                [strace, "-f", "-c", "-U", "name,calls", "-e", "trace=write", "-o", str(trace)] + argv,
                stdin=stdin,
                stdout=stdout,
                check=True,
            )
        calls = [line.split() for line in trace.read_text().splitlines()]
        writes = sum(int(row[1]) for row in calls if len(row) == 2 and row[0] == "write")
    return 1000 * writes / numbers.count(b"\n")


def bulk_runs(soinsu, numbers, runs, count):
    """Prints soinsu beside GNU factor on bulk inputs: a file of count
    random numbers into a file and through pipes, and the primes and the
    semiprimes through pipes."""
    generator = random.Random(1997)
    uniform = "".join(f"{generator.randint(1, 2**31 - 1)}\n" for _ in range(count)).encode()
    cases = (
        (f"{count} random", "files", uniform),
        (f"{count} random", "pipes", uniform),
        ("primes x5", "pipes", numbers["primes"] * 5),
        ("semiprimes x5", "pipes", numbers["semiprimes"] * 5),
    )
    print(f"\nBulk runs beside GNU factor (median of {runs}; numbers ending the input, not 0):")
    print(f"{'set':16} {'through':8} {'soinsu':>10} {'factor':>10} {'ratio':>6} {'writes/1000':>12} {'peak':>9}")
    for name, through, data in cases:
        soinsu_s = statistics.median(timed_run([soinsu], data, through) for _ in range(runs))
        factor_s = statistics.median(timed_run(["factor"], data, through) for _ in range(runs))
        # Read while it waits for the last line, as a process that has
        # ended no longer tells.
        _, _, peak = piped_run([soinsu], data, until_prompts=data.count(b"\n") + 1)
        # Tracing every call is slow: the first 20,000 numbers tell the rate.
        sample = b"".join(data.splitlines(keepends=True)[:20000])
        writes = writes_per_thousand([soinsu], sample) if through == "files" else None
        shown = f"{writes:12.1f}" if writes is not None else f"{'':12}"
        print(
            f"{name:16} {through:8} {soinsu_s * 1e3:8.1f}ms {factor_s * 1e3:8.1f}ms {soinsu_s / factor_s:6.2f}"
            f" {shown} {peak / 1024:6.2f}MiB"
        )


def core_times(bench_factorize, min_time):
    """bench_factorize's seconds per number on each set, by path, each
    measured for min_time seconds at least (None: the benchmark's own)."""
    argv = [bench_factorize, "--benchmark_filter=^factorize/", "--benchmark_format=json", "--versus-factor=0"]
    if min_time is not None:
        argv.append(f"--benchmark_min_time={min_time}")
    result = subprocess.run(argv, check=True, capture_output=True)
    times = {}
    for benchmark in json.loads(result.stdout)["benchmarks"]:
        _, path, name = benchmark["name"].split("/")
        if name in SETS:
            times.setdefault(path, {})[name] = benchmark["per_number"]
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("soinsu")
    parser.add_argument("replay_output")
    parser.add_argument("bench_factorize")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--bulk", type=int, default=200000, help="random numbers in the bulk runs")
    parser.add_argument("--min-time", type=float, help="the least seconds of each benchmark of the core")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run([args.bench_factorize, "--write-sets", scratch], check=True)
        numbers = {name: pathlib.Path(scratch, f"{name}.txt").read_bytes() for name in SETS}
        path = subprocess.run(
            [args.bench_factorize, "--chosen-path"], check=True, capture_output=True, text=True
        ).stdout.strip()

        print(f"End to end, through pipes (best of {args.repeat}):")
        print(f"{'set':12} {'soinsu':>10} {'replay':>10} {'ratio':>6} {'peak':>9}")
        for name in SETS:
            # At least 5000 queries, so that the start-up of either program
            # weighs little.
            copies = -(-5000 // numbers[name].count(b"\n"))
            stream = numbers[name] * copies
            count = stream.count(b"\n")
            soinsu_s, output, peak = best(
                args.repeat, lambda: piped_run([args.soinsu], stream, until_prompts=count + 1))
            recording = os.path.join(scratch, f"{name}.out")
            pathlib.Path(recording).write_bytes(output)
            replay_s, _, _ = best(
                args.repeat,
                lambda: piped_run([args.replay_output, recording], stream, until_prompts=count + 1),
            )
            print(
                f"{name:12} {soinsu_s * 1e3:8.2f}ms {replay_s * 1e3:8.2f}ms {soinsu_s / replay_s:6.2f}"
                f" {peak / 1024:6.2f}MiB"
            )

        core = core_times(args.bench_factorize, args.min_time)
        startup_s, _, _ = best(args.repeat, lambda: piped_run(["factor"], b"1\n"))
        gnu = {}
        for name in SETS:
            count = numbers[name].count(b"\n")
            factor_s, _, _ = best(args.repeat, lambda: piped_run(["factor"], numbers[name] * 5))
            gnu[name] = (factor_s - startup_s) / (5 * count)
        print(f"\nThe factoring core, per number, by path (soinsu takes {path}); GNU factor's start-up taken off:")
        print(f"{'set':12} {'factor':>10}" + "".join(f" {p:>18}" for p in core))
        for name in SETS:
            cells = "".join(f" {core[p][name] * 1e6:8.3f}us ({core[p][name] / gnu[name]:4.2f}x)" for p in core)
            print(f"{name:12} {gnu[name] * 1e6:8.3f}us{cells}")

        bulk_runs(args.soinsu, numbers, args.repeat, args.bulk)


if __name__ == "__main__":
    main()
