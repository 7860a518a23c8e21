#!/usr/bin/env bash
# Runs the libFuzzer build of the fuzz target for SECONDS seconds, from the
# corpus and the regressions, in a scratch corpus of its own. An input that
# fails a check is copied into regressions/ (which every other test run
# replays) and shown, since a CI checkout is thrown away.
# Usage: run_fuzzer.sh FUZZ_SESSION SECONDS
set -euo pipefail
fuzzer=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus" "$scratch/findings"

if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
	-artifact_prefix="$scratch/findings/" "$scratch/corpus" "$here/corpus" "$here/regressions"; then
	for found in "$scratch/findings"/*; do
		cp "$found" "$here/regressions/"
		echo "-- $(basename "$found") (now in tests/fuzz/regressions/):"
		od -An -tx1 "$found" | head -40
	done
	exit 1
fi
