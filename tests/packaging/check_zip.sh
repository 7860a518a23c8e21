#!/usr/bin/env bash
# Checks the Windows zip: it unpacks to soinsu.exe and README.txt, the
# README has CR LF line ends throughout, and the unpacked soinsu.exe passes
# the golden sessions under Wine.
# Usage: check_zip.sh SOINSU.ZIP
set -euo pipefail
zip=$(realpath "$1")
e2e=$(cd "$(dirname "$0")/../e2e" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

python3 - "$zip" "$scratch/unpacked" <<'PYTHON'
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as archive:
    names = sorted(archive.namelist())
    if names != ["README.txt", "soinsu.exe"]:
        sys.exit(f"the zip holds {names}")
    readme = archive.read("README.txt")
    if readme.count(b"\n") == 0 or readme.count(b"\n") != readme.count(b"\r\n"):
        sys.exit("README.txt has line ends other than CR LF")
    archive.extractall(sys.argv[2])
PYTHON

bash "$e2e/wine_sessions.sh" "$scratch/unpacked/soinsu.exe"
echo "-- the zip unpacks to a soinsu.exe that passes the sessions"
