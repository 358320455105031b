#!/usr/bin/env bash
# Builds Tabrix and either starts it on the bundled sample table (run) or runs
# every test (test). Installs the Debian packages it needs when they are missing.
set -euo pipefail

mode="${1:-run}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TABRIX_BUILD_DIR:-$here/build}"

# qt6-tools-dev and qt6-l10n-tools: lrelease compiles the translations at build time;
# zlib1g-dev: the workbook writer links -lz, which libxlsxwriter-dev does not pull in.
packages=(build-essential cmake qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools libgl-dev
          qt6-translations-l10n libuchardet-dev libpcre2-dev libxlsxwriter-dev zlib1g-dev libxxhash-dev pkg-config fonts-liberation fonts-dejavu-core xvfb xauth)
# Only the tests need these (output checkers, the install check's validators):
# a first start does not wait for them.
if [ "$mode" = test ]; then
    packages+=(libxml2-utils python3 python3-html5lib python3-openpyxl poppler-utils desktop-file-utils appstream)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Starting the program needs the program only; the tests build everything.
if [ "$mode" = run ]; then
    cmake --build "$build" -j "$jobs" --target tabrix
else
    cmake --build "$build" -j "$jobs"
fi

case "$mode" in
run)
    shift || true
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display found: starting under a virtual X server (xvfb-run)."
        exec xvfb-run -a "$build/app/tabrix" "${@:-$here/res/sample.csv}"
    fi
    exec "$build/app/tabrix" "${@:-$here/res/sample.csv}"
    ;;
test)
    cd "$build"
    ctest --output-on-failure -j "$jobs"
    ;;
*)
    echo "usage: $0 run [FILE] | test" >&2
    exit 2
    ;;
esac
