#!/usr/bin/env bash
# Checks the Windows zip: it unpacks into one folder named after it, which
# holds soinsu.exe, README.txt, README.ja.txt and LICENSE.txt; the texts
# have CR LF line ends throughout, the Japanese one is UTF-8 with a byte
# order mark and says that full-width digits end the session; soinsu.exe
# is executable (755) for whoever unpacks it where modes count; and the
# unpacked soinsu.exe passes the golden sessions under Wine.
# Usage: check_zip.sh SOINSU.ZIP
set -euo pipefail
zip=$(realpath "$1")
e2e=$(cd "$(dirname "$0")/../e2e" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

folder=$(basename "$zip" .zip)
python3 "$(dirname "$0")/zip_contents.py" "$zip" "$scratch/unpacked" "$folder"

bash "$e2e/wine_sessions.sh" "$scratch/unpacked/$folder/soinsu.exe"
echo "-- the zip unpacks to a soinsu.exe that passes the sessions"
