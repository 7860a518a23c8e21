#!/usr/bin/env bash
# Checks the commit a build names for its packages (SOINSU_COMMIT, in the
# Debian changelog the configuration writes): a clone's own commit in
# full, and the same with "-modified" once a tracked file is edited, so
# that a package built from an edited tree never passes for the commit.
# Usage: commit_named.sh SOURCE_DIR
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git clone -q "$1" "$scratch/soinsu"
commit=$(git -C "$scratch/soinsu" rev-parse HEAD)

named() {
	cmake -S "$scratch/soinsu" -B "$scratch/build" -DSOINSU_BUILD_TESTS=OFF >/dev/null
	sed -n 's/.*Built from commit \([^ ]*\)\.$/\1/p' "$scratch/build/changelog"
}

[[ $(named) == "$commit" ]] || { echo "a clean clone is named '$(named)', not $commit" >&2; exit 1; }
echo "-- edited" >>"$scratch/soinsu/README.md"
[[ $(named) == "$commit-modified" ]] || { echo "an edited tree is named '$(named)', not $commit-modified" >&2; exit 1; }
echo "-- the build names its commit in full, and an edited tree's as modified"
