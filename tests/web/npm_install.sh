#!/usr/bin/env bash
# The npm package as a node user meets it: installed from its tarball into
# a scratch prefix with nothing fetched, it must hold what it promises and
# no install script, and its soinsu command must pass the golden sessions,
# the command line's tables and the failed streams, as node soinsu.js does,
# and edit lines at a terminal.
# Usage: npm_install.sh TARBALL
set -euo pipefail
tarball=$(realpath "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

listed=$(tar tzf "$tarball" | sort | tr '\n' ' ')
expected="package/LICENSE package/README.ja.md package/README.md package/bin/soinsu.js package/docs/screenshot.png \
package/man/ja/soinsu.1 package/man/soinsu.1 package/package.json package/soinsu.js "
[[ $listed == "$expected" ]] || { echo "the tarball holds: $listed" >&2; exit 1; }
# Every link of its READMEs to a file leads to one the package holds.
for readme in README.md README.ja.md; do
	for target in $(tar xzOf "$tarball" "package/$readme" | grep -o '](\([^)#:]*\))' | sed 's/^](//; s/)$//'); do
		[[ " $listed " == *" package/$target "* ]] || { echo "$readme links $target, which the package lacks" >&2; exit 1; }
	done
done
if grep -q '"scripts"' <<<"$(tar xzOf "$tarball" package/package.json)"; then
	echo "the package has scripts, which an install would run" >&2
	exit 1
fi

(cd "$prefix" && npm install -g "$tarball" --prefix "$prefix" --offline --no-audit --no-fund --loglevel=error)
soinsu=$prefix/bin/soinsu
got=$("$soinsu" 360)
[[ $got == "360 =2^3*3^2*5" ]] || { echo "soinsu 360 said '$got'" >&2; exit 1; }
[[ -f $prefix/share/man/man1/soinsu.1 ]] || { echo "the man page was not installed" >&2; exit 1; }
python3 "$here/e2e/sessions.py" "$soinsu" --node-command
python3 "$here/e2e/faults.py" "$soinsu" --node-command
python3 "$here/web/node_terminal.py" "$soinsu"
python3 "$here/web/editors_agree.py" "$soinsu"
