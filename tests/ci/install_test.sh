#!/usr/bin/env bash
# Runs CI's install script as a machine with nothing installed would meet
# it, against stand-ins for dpkg-query (every package missing), dpkg and
# apt-get that record what they are asked, on a PATH without npm; then as
# a machine with everything installed meets it. The first must add arm64,
# update, and install every package the script asked about, npm among
# them, without a question, and make the Japanese locale; the second must
# install and make nothing.
# Usage: install_test.sh PATH/TO/.ci/install
set -euo pipefail
install=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
	echo "install_test: $1" >&2
	exit 1
}

# Returns whether the first word is one of the others. (A pipe into grep -q
# would not do: under pipefail, grep leaving at its first match can end the
# writer by SIGPIPE and fail the pipe, as a loaded machine shows.)
among() {
	local word=$1 each
	shift
	for each; do
		[[ $each == "$word" ]] && return 0
	done
	return 1
}

# The stand-ins, and the one real tool the script may use, grep, alone
# on PATH.
stubs=$scratch/bin
mkdir "$stubs"
ln -s "$(type -P grep)" "$stubs/grep"
cat >"$stubs/dpkg-query" <<'STUB'
#!/bin/bash
echo "${@: -1}" >>"$RECORD/queried"
if [[ $INSTALLED == yes ]]; then
	printf 'install ok installed'
else
	echo "dpkg-query: no packages found matching ${@: -1}" >&2
	exit 1
fi
STUB
cat >"$stubs/dpkg" <<'STUB'
#!/bin/bash
echo "dpkg $*" >>"$RECORD/calls"
STUB
cat >"$stubs/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$RECORD/calls"
STUB
cat >"$stubs/locale" <<'STUB'
#!/bin/bash
echo C.utf8
[[ $INSTALLED == yes ]] && echo ja_JP.utf8
exit 0
STUB
cat >"$stubs/localedef" <<'STUB'
#!/bin/bash
echo "localedef $*" >>"$RECORD/calls"
STUB
chmod +x "$stubs"/*
bash=$(command -v bash)

# Runs the script on the stand-ins, recording into directory $1.
run_install() {
	mkdir "$1"
	env -i PATH="$stubs" RECORD="$1" INSTALLED="$2" "$bash" "$install" >"$1/out" 2>&1 ||
		fail "the script failed with status $?: $(cat "$1/out")"
}

echo "-- a machine with nothing installed"
run_install "$scratch/fresh" no
calls=$scratch/fresh/calls
[[ -s $scratch/fresh/queried ]] || fail "dpkg-query was never asked"
mapfile -t expected < <(sort -u "$scratch/fresh/queried"; echo npm)
install_line=$(grep '^apt-get install' "$calls") || fail "apt-get install never ran: $(cat "$calls")"
read -ra asked <<<"${install_line#apt-get install }"
for package in "${expected[@]}"; do
	among "$package" "${asked[@]}" || fail "not installed: $package"
done
for flag in -y --no-install-recommends; do
	among "$flag" "${asked[@]}" || fail "apt-get install without $flag"
done
[[ $install_line == *"(DEBIAN_FRONTEND=noninteractive)" ]] || fail "apt-get may ask questions: $install_line"
# What the builds cannot do without, named here rather than read from the
# script, so that one dropped from its list is seen.
for package in cmake ninja-build g++ libedit-dev libgtest-dev emscripten chromium fonts-noto-cjk fonttools npm \
	libedit-dev:arm64 wine64 lintian reprotest; do
	among "$package" "${expected[@]}" || fail "never asked about: $package"
done
order=$(grep -n -e '^dpkg --add-architecture arm64' -e '^apt-get update' -e '^apt-get install' -e '^localedef' "$calls" |
	cut -d: -f2 | cut -d' ' -f1-2)
[[ $order == $'dpkg --add-architecture\napt-get update\napt-get install\nlocaledef -i' ]] ||
	fail "arm64 added, the lists updated, the packages installed and the locale made out of order: $(cat "$calls")"
grep -qx 'localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8' "$calls" || fail "the Japanese locale is not made: $(cat "$calls")"

echo "-- a machine with everything installed"
ln -s "$(type -P true)" "$stubs/npm"
run_install "$scratch/ready" yes
if [[ -e $scratch/ready/calls ]]; then
	fail "installed on a machine that lacks nothing: $(cat "$scratch/ready/calls")"
fi
echo "-- the install script asks for every package, and only when one is missing"
