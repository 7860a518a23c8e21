#!/usr/bin/env bash
# Checks the Debian package: lintian finds no error in it; unpacked into a
# scratch root, its soinsu passes the golden sessions; and, as root, it
# installs, its man page is found, the installed program passes the
# sessions, and it removes leaving none of its files behind.
# Usage: check_deb.sh SOINSU.DEB
set -euo pipefail
deb=$(realpath "$1")
e2e=$(cd "$(dirname "$0")/../e2e" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "-- lintian"
lintian --fail-on error "$deb"

echo "-- unpacked into a scratch root"
dpkg-deb -x "$deb" "$scratch/root"
python3 "$e2e/sessions.py" "$scratch/root/usr/bin/soinsu"

if ((EUID != 0)); then
	echo "-- not root: installing and removing left out"
	exit 0
fi
if dpkg-query -W -f='${Status}' soinsu 2>/dev/null | grep -q 'install ok installed'; then
	echo "-- soinsu is installed on this machine already: installing and removing left out"
	exit 0
fi

echo "-- installed"
dpkg -i "$deb"
mapfile -t files < <(dpkg-query -L soinsu)
[[ $(command -v soinsu) == /usr/bin/soinsu ]]
[[ $(man -w soinsu) == /usr/share/man/man1/soinsu.1.gz ]]
python3 "$e2e/sessions.py" /usr/bin/soinsu

echo "-- removed"
dpkg -r soinsu
left=()
for file in "${files[@]}"; do
	# The directories the package shares with others stay.
	[[ -e $file && ! -d $file ]] && left+=("$file")
done
if ((${#left[@]})); then
	echo "left behind: ${left[*]}" >&2
	exit 1
fi
! dpkg-query -W -f='${Status}' soinsu 2>/dev/null | grep -q 'installed$'
echo "-- the package installs, works and removes cleanly"
