#!/usr/bin/env bash
# Installs the build into a scratch prefix: it must put in place what the
# READMEs list and nothing else, the program must run, and its man pages,
# English and Japanese, must render without a warning and with their
# sections, man -L ja finding the Japanese one.
# Usage: install.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$1" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
listed="./bin/soinsu ./share/doc/soinsu/changelog.Debian.gz ./share/doc/soinsu/copyright ./share/lintian/overrides/soinsu \
./share/man/ja/man1/soinsu.1.gz ./share/man/man1/soinsu.1.gz "
[[ $installed == "$listed" ]] || { echo "installed: $installed" >&2; exit 1; }
test -x "$prefix/bin/soinsu"
# The session's output whole, then looked at: grep -q at the end of the pipe
# could leave at its match and end the program by SIGPIPE, failing the pipe.
answered=$(printf '12\n0\n' | "$prefix/bin/soinsu" | iconv -f CP932 -t UTF-8)
grep -qx '12 =2^2\*3' <<<"$answered"

# Renders the page, failing on any warning; prints what man shows.
rendered() {
	local warnings
	warnings=$(LC_ALL=C.UTF-8 MANPAGER=cat man --warnings -l "$1" 2>&1 >/dev/null)
	if [[ -n $warnings ]]; then
		echo "$1: $warnings" >&2
		return 1
	fi
	LC_ALL=C.UTF-8 MANPAGER=cat man -l "$1"
}

page=$prefix/share/man/man1/soinsu.1.gz
japanese=$prefix/share/man/ja/man1/soinsu.1.gz
test -f "$page"
test -f "$japanese"
english_text=$(rendered "$page")
japanese_text=$(rendered "$japanese")
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' CAVEATS; do
	grep -q "^$section" <<<"$english_text" || { echo "no $section section" >&2; exit 1; }
done
for section in 名前 書式 説明 オプション 例 文字コード 終了ステータス 注意; do
	grep -q "^$section" <<<"$japanese_text" || { echo "no $section section in the Japanese page" >&2; exit 1; }
done
found=$(LC_ALL=C.UTF-8 MANPATH=$prefix/share/man man -w -L ja soinsu)
[[ $found == "$japanese" ]] || { echo "man -L ja found $found" >&2; exit 1; }
# The example shows the two empty lines after the product line, as the
# program writes them: man-db squeezes runs of empty lines when it shows a
# page, so each is written out as a line that says what it is.
for shown in "$english_text:(empty line)" "$japanese_text:（空行）"; do
	marker=${shown##*:}
	grep -A2 -x ' *360 =2^3\*3^2\*5' <<<"${shown%:*}" | sed -n 2,3p | grep -cx " *$marker" | grep -qx 2 ||
		{ echo "the example does not show two empty lines after the product line ($marker)" >&2; exit 1; }
done
