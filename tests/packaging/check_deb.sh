#!/usr/bin/env bash
# Checks the Debian package: lintian finds no error or warning in it that
# the package does not override with its reason; unpacked into a
# scratch root, its soinsu passes the golden sessions; and, as root, it
# installs, its man pages are found (the Japanese one for -L ja), the installed program passes the
# sessions, and it removes leaving none of its files behind. Once it has
# installed the package, it removes it again on every way out. Where it
# cannot install (not root, or soinsu installed already) it says so and
# leaves that out, except under CI (CI set), where that is a failure. A
# package for another architecture (arm64 on an amd64 machine) has its
# program run under qemu, and installs where dpkg has that architecture
# beside its own (dpkg --add-architecture), with the libraries it needs.
# Before it installs, it leaves a mark in dpkg's database directory; a run
# killed before it could remove the package again leaves that mark behind,
# and the next run removes the package first, as its own.
# Usage: check_deb.sh SOINSU.DEB
set -euo pipefail
deb=$(realpath "$1")
e2e=$(cd "$(dirname "$0")/../e2e" && pwd)
scratch=$(mktemp -d)
installed=false
mark=/var/lib/dpkg/soinsu-check-installed
cleanup() {
	if $installed; then
		dpkg -r soinsu >/dev/null || true
		rm -f "$mark"
	fi
	rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
	echo "check_deb: $1" >&2
	exit 1
}

# Leaves the install check out, or under CI fails: it must run there.
cannot_install() {
	if [[ -n ${CI:-} ]]; then
		echo "-- $1: the install check cannot run, and CI needs it" >&2
		exit 1
	fi
	echo "-- $1: installing and removing left out"
	exit 0
}

echo "-- lintian"
lintian --fail-on error,warning "$deb"

echo "-- unpacked into a scratch root"
dpkg-deb -x "$deb" "$scratch/root"
architecture=$(dpkg-deb -f "$deb" Architecture)
run=()
if [[ $architecture != "$(dpkg --print-architecture)" ]]; then
	case $architecture in
	arm64) run=(--emulator qemu-aarch64) ;;
	*) echo "no emulator known for $architecture" >&2; exit 1 ;;
	esac
	file "$scratch/root/usr/bin/soinsu"
	if ! grep -qx "$architecture" <<<"$(dpkg --print-foreign-architectures)"; then
		cannot_install "dpkg has no $architecture beside $(dpkg --print-architecture)"
	fi
fi
python3 "$e2e/sessions.py" "$scratch/root/usr/bin/soinsu" "${run[@]}"

if ((EUID != 0)); then
	cannot_install "not root"
fi
if [[ -e $mark ]]; then
	echo "-- removing the package that a killed earlier run installed"
	dpkg -r soinsu >/dev/null
	rm -f "$mark"
fi
if dpkg-query -W -f='${Status}' soinsu 2>/dev/null | grep -q 'install ok installed'; then
	cannot_install "soinsu is installed on this machine already"
fi

echo "-- installed"
installed=true
touch "$mark"
dpkg -i "$deb"
mapfile -t files < <(dpkg-query -L soinsu)
((${#files[@]})) || fail "dpkg lists no files of soinsu"
found=$(command -v soinsu) || true
[[ $found == /usr/bin/soinsu ]] || fail "soinsu found at '$found', not /usr/bin/soinsu"
found=$(man -w soinsu) || true
[[ $found == /usr/share/man/man1/soinsu.1.gz ]] || fail "man soinsu finds '$found'"
found=$(man -w -L ja soinsu) || true
[[ $found == /usr/share/man/ja/man1/soinsu.1.gz ]] || fail "man -L ja soinsu finds '$found'"
python3 "$e2e/sessions.py" /usr/bin/soinsu "${run[@]}"

echo "-- removed"
dpkg -r soinsu
installed=false
rm -f "$mark"
left=()
for file in "${files[@]}"; do
	# The directories the package shares with others stay.
	if [[ -e $file && ! -d $file ]]; then
		left+=("$file")
	fi
done
if ((${#left[@]})); then
	fail "left behind: ${left[*]}"
fi
if dpkg-query -W -f='${Status}' soinsu 2>/dev/null | grep -qx 'install ok installed'; then
	fail "dpkg still counts soinsu installed"
fi
echo "-- the package installs, works and removes cleanly"
