#!/usr/bin/env bash
# Runs the factorizer's fixture and the golden sessions on older x86-64
# CPUs, as qemu's CPU models: one without AVX2 (Westmere), which must take
# the SSE2 path and show the wider ones as skipped, and one with AVX2 and
# without AVX-512 (Haswell). So the choice of the path and the skipping of
# a path the CPU lacks are tried whatever CPU runs the tests.
# Usage: narrower_cpus.sh QEMU_X86_64 AGREEMENT_TEST SOINSU
set -euo pipefail
qemu=$1
agreement_test=$2
soinsu=$3
here=$(dirname "$0")

# Haswell without the features that qemu's emulation lacks and that warn
# on every start; the program uses none of them.
haswell=Haswell,-pcid,-x2apic,-tsc-deadline,-invpcid,-hle,-rtm
for model_path in Westmere:sse2 "$haswell:avx2"; do
	model=${model_path%%:*}
	path=${model_path##*:}
	echo "-- ${model%%,*}: the $path path"
	SOINSU_EXPECTED_PATH=$path "$qemu" -cpu "$model" "$agreement_test"
	python3 "$here/sessions.py" "$soinsu" --emulator "$qemu -cpu $model"
done
