#!/usr/bin/env bash
# Runs the whole-session checks on the Windows build under Wine, in a
# scratch Wine prefix: through pipes, in Wine's console on a tmux terminal,
# and, when they are named, the Windows conversion check and the tests of
# the factorizer on every search path: the fixture and the long sweeps.
# Usage: wine_sessions.sh SOINSU_EXE [CONVERT_CHECK_EXE [AGREEMENT_TEST_EXE SWEEP_TEST_EXE]]
set -euo pipefail
exe=$1
convert_check=${2:-}
agreement_test=${3:-}
sweep_test=${4:-}
loader=${WINE_LOADER:-/usr/lib/wine/wine64}
server=/usr/lib/wine/wineserver

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$server" -k || true; rm -rf "$WINEPREFIX"' EXIT

# Create the prefix once, and keep one server for all the runs: otherwise
# every run starts a server of its own and waits for it to linger out.
"$server" -p
"$loader" wineboot --init >/dev/null 2>&1

here=$(dirname "$0")
python3 "$here/sessions.py" "$exe" --wine "$loader"
python3 "$here/terminal.py" "$exe" --wine "$loader"

if [[ -n $convert_check ]]; then
	"$loader" "$convert_check"
fi
for factorizer_test in "$agreement_test" "$sweep_test"; do
	if [[ -n $factorizer_test ]]; then
		"$loader" "$factorizer_test"
	fi
done
