#!/usr/bin/env bash
# Runs the factorizer's fixture and the golden sessions on older x86-64
# CPUs, as qemu's CPU models: one without AVX2 (Westmere), which must take
# the SSE2 path and show the wider ones as skipped, and one with AVX2 and
# without AVX-512 (Haswell). So the choice of the path and the skipping of
# a path the CPU lacks are tried whatever CPU runs the tests. The fixture
# runs for the chosen path and the wider ones only: the narrower ones do
# not depend on the CPU, and run natively. It is held to the portable
# path's answers, which the native run holds to the plain loop: the loop
# itself would take minutes under emulation.
# Usage: narrower_cpus.sh QEMU_X86_64 AGREEMENT_TEST SOINSU
set -euo pipefail
qemu=$1
agreement_test=$2
soinsu=$3
here=$(dirname "$0")

# Haswell without the features that qemu's emulation lacks and that warn
# on every start; the program uses none of them.
haswell=Haswell,-pcid,-x2apic,-tsc-deadline,-invpcid,-hle,-rtm
for model_paths in Westmere:sse2:avx2,avx512 "$haswell:avx2:avx512"; do
	IFS=: read -r model path wider <<<"$model_paths"
	echo "-- ${model%%,*}: the $path path, with $wider skipped"
	filter="ChosenPath.*:Fixture/EveryPath.*/$path"
	for skipped in ${wider//,/ }; do
		filter+=":Fixture/EveryPath.*/$skipped"
	done
	output=$(SOINSU_EXPECTED_PATH=$path SOINSU_REFERENCE_PATH=portable \
		"$qemu" -cpu "$model" "$agreement_test" --gtest_filter="$filter")
	echo "$output"
	for skipped in ${wider//,/ }; do
		grep -q "^\[  SKIPPED \] Fixture/EveryPath.*/$skipped\b" <<<"$output" ||
			{ echo "the $skipped path was not shown as skipped" >&2; exit 1; }
	done
	python3 "$here/sessions.py" "$soinsu" --emulator "$qemu -cpu $model"
done
