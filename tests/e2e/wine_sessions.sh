#!/usr/bin/env bash
# Runs the whole-session checks on the Windows build under Wine, in a
# scratch Wine prefix: through pipes, in Wine's console on a tmux terminal,
# and then each further Windows program named (the conversion check, the
# tests of the factorizer), which must pass. With --programs-only, just the
# programs named run, in a prefix of their own.
# With --disconnected-pipe-check, that program runs SOINSU_EXE on a named
# pipe that is disconnected after a query, which must end it as the end of
# its input; with --ctrl-z-check, that one puts Ctrl-Z into the console
# (terminal.py).
# Usage: wine_sessions.sh SOINSU_EXE [--disconnected-pipe-check EXE] [--ctrl-z-check EXE] [PROGRAM_EXE...]
#        wine_sessions.sh --programs-only PROGRAM_EXE...
set -euo pipefail
# Wine maps its shared user data at a fixed address as each process
# starts; where the kernel's randomized layout has put something there
# first, the start fails ("failed to map the shared user data: c0000018")
# with status 1 and nothing written, about once in 2000 starts. Every run
# here is made without that randomization, so the layout is the same each
# time.
if ((!(0x$(cat /proc/self/personality) & 0x0040000))); then # ADDR_NO_RANDOMIZE
	exec setarch "$(uname -m)" --addr-no-randomize bash "$0" "$@"
fi
sessions=true
pipe_check=
ctrl_z_check=()
if [[ ${1:-} == --programs-only ]]; then
	sessions=false
	shift
else
	exe=$1
	shift
	if [[ ${1:-} == --disconnected-pipe-check ]]; then
		pipe_check=$2
		shift 2
	fi
	if [[ ${1:-} == --ctrl-z-check ]]; then
		ctrl_z_check=(--ctrl-z-check "$2")
		shift 2
	fi
fi
loader=${WINE_LOADER:-/usr/lib/wine/wine64}
server=/usr/lib/wine/wineserver


# Wine's own errors are kept, to show with a run that fails; its notes of
# what it has not written yet (fixme) are left out.
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=fixme-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$server" -k || true; rm -rf "$WINEPREFIX"' EXIT

# Create the prefix once, and keep one server for all the runs: otherwise
# every run starts a server of its own and waits for it to linger out.
"$server" -p
"$loader" wineboot --init >/dev/null 2>&1

here=$(dirname "$0")
if $sessions; then
	python3 "$here/sessions.py" "$exe" --wine "$loader"
	python3 "$here/terminal.py" "$exe" --wine "$loader" "${ctrl_z_check[@]}"

	# A failed stream is named by its own cause, not by the C runtime's
	# EINVAL: a reader gone, an input that is a directory, a full disk.
	expect_error() {
		local what=$1 got
		got=$(tr -d '\r' <"$WINEPREFIX/stderr")
		[[ $got == "soinsu: $what" ]] || { echo "expected 'soinsu: $what', got '$got'" >&2; exit 1; }
	}
	(yes 12 | head -n 2000 | "$loader" "$exe" 2>"$WINEPREFIX/stderr" | head -c 100 >/dev/null) || true
	expect_error "write error: Broken pipe"
	"$loader" "$exe" <"$WINEPREFIX" >/dev/null 2>"$WINEPREFIX/stderr" && exit 1
	expect_error "read error: Is a directory"
	if ((EUID == 0)); then
		full=$WINEPREFIX/full
		mkdir "$full"
		mount -t tmpfs -o size=64k tmpfs "$full"
		trap 'umount "$full" || true; "$server" -k || true; rm -rf "$WINEPREFIX"' EXIT
		yes 12 | head -n 20000 | "$loader" "$exe" >"$full/out" 2>"$WINEPREFIX/stderr" && exit 1
		expect_error "write error: No space left on device"
	else
		echo "-- not root: the full disk under Wine left out"
	fi
	if [[ -n $pipe_check ]]; then
		"$loader" "$pipe_check" "$exe" >/dev/null 2>"$WINEPREFIX/stderr" ||
			{ echo "a disconnected pipe ended soinsu with status $?: $(cat "$WINEPREFIX/stderr")" >&2; exit 1; }
		[[ ! -s $WINEPREFIX/stderr ]] || { echo "a disconnected pipe: $(cat "$WINEPREFIX/stderr")" >&2; exit 1; }
	fi
fi
for program in "$@"; do
	"$loader" "$program"
done
