#!/usr/bin/env bash
# Checks the web page's zip: it unpacks into one folder named after it,
# which holds the page and what it loads, its READMEs, the licence and the
# bundled packages' and font's licences, and nothing that loads from
# another host; the unpacked page passes the browser test's checks of what
# packaging can break: its font, and sessions from a server and from
# file://. (The web preset's test runs the whole browser test.)
# Usage: check_web_zip.sh SOINSU-WEB.ZIP PAGE_PACKAGES_NODE_MODULES CHROMIUM
set -euo pipefail
zip=$(realpath "$1")
node_modules=$(realpath "$2")
chromium=$3
tests=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

folder=$(basename "$zip" .zip)
python3 "$(dirname "$0")/web_zip_contents.py" "$zip" "$scratch" "$folder"

echo "-- $(du -k "$zip" | cut -f1) KiB zipped"
NODE_PATH=$node_modules node "$tests/web/page_test.js" "$scratch/$folder" "$chromium" --packaged
echo "-- the zip unpacks to a page that passes the browser test's packaging checks"
