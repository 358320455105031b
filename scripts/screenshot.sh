#!/usr/bin/env bash
# Starts Tabrix on the sample table under Xvfb and takes a screenshot of the screen.
set -euo pipefail
out="${1:-/tmp/tabrix.png}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TABRIX_BUILD_DIR:-$here/build}"
command -v import >/dev/null || { echo "needs imagemagick (apt-get install imagemagick)"; exit 1; }
export DISPLAY=":${TABRIX_XVFB_DISPLAY:-97}"
Xvfb "$DISPLAY" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$app" "$xvfb" 2>/dev/null || true' EXIT
sleep 1
XDG_CONFIG_HOME="$(mktemp -d)" "$build/app/tabrix" "$here/res/sample.csv" &
app=$!
sleep "${TABRIX_SHOT_DELAY:-3}"
import -window root "$out"
echo "$out"
