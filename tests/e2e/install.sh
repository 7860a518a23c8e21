#!/usr/bin/env bash
# Installs the build into a scratch prefix: the program must be there and
# run, and its man page must render without a warning and with its
# sections. Usage: install.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$1" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/soinsu"
printf '12\n0\n' | "$prefix/bin/soinsu" | iconv -f CP932 -t UTF-8 | grep -qx '12 =2^2\*3'

page=$prefix/share/man/man1/soinsu.1.gz
test -f "$page"
warnings=$(LC_ALL=C.UTF-8 MANPAGER=cat man --warnings -l "$page" 2>&1 >/dev/null)
if [[ -n $warnings ]]; then
	echo "$warnings" >&2
	exit 1
fi
rendered=$(LC_ALL=C.UTF-8 MANPAGER=cat man -l "$page")
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' CAVEATS; do
	grep -q "^$section" <<<"$rendered" || { echo "no $section section" >&2; exit 1; }
done
# The example shows the two empty lines after the product line, as the
# program writes them. (man-db squeezes runs of empty lines when it shows
# a page; the page as groff sets it, which -T asks for, keeps both.)
typeset=$(LC_ALL=C.UTF-8 man -Tutf8 -l "$page" 2>/dev/null)
grep -A3 -x ' *360 =2^3\*3^2\*5' <<<"$typeset" | sed -n 2,3p | grep -cx '' | grep -qx 2 ||
	{ echo "the example does not show two empty lines after the product line" >&2; exit 1; }
