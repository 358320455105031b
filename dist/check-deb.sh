#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks that it declares the
# libraries the program links and that lintian (installed when missing) finds
# no error and no warning in it, and (as root) installs it with apt-get, runs
# the installed program's --version and removes the package again if it was
# not installed before.
# Usage: check-deb.sh BUILD_DIR
set -euo pipefail

build="$(cd "$1" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() { echo "deb check: $*" >&2; exit 1; }
[ -n "$version" ] || fail "no project version in $build"

(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null) || fail "cpack failed"
deb=("$out"/tabrix_"$version"_*.deb)
[ -f "${deb[0]}" ] || fail "no tabrix_${version}_*.deb"
depends="$(dpkg-deb -f "${deb[0]}" Depends)"
for lib in libqt6widgets6 libqt6core6 libc6 libpcre2-8-0 qt6-qpa-plugins libxlsxwriter4; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
echo "deb check: $(basename "${deb[0]}") depends on: $depends"

# The change log's newest entry is this version.
logged="$(dpkg-deb --fsys-tarfile "${deb[0]}" | tar -xOf - ./usr/share/doc/tabrix/changelog.gz | zcat \
    | sed -n '1s/^tabrix (\([^)]*\)).*/\1/p')"
[ "$logged" = "$version" ] || fail "changelog's newest entry is ${logged:-missing}, the package is $version"

if ! command -v lintian >/dev/null 2>&1; then
    echo "deb check: installing lintian"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq -o DPkg::Lock::Timeout=300
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=300 \
        lintian >/dev/null || fail "could not install lintian"
fi
set +e
said="$(lintian --fail-on error,warning "${deb[0]}" 2>&1)"
rc=$?
set -e
[ -z "$said" ] || printf '%s\n' "$said" | sed 's/^/lintian: /'
tags="$(printf '%s\n' "$said" | grep -E '^[EW]: ' || true)"
[ -z "$tags" ] || fail "lintian reports $(printf '%s\n' "$tags" | wc -l) errors or warnings"
[ "$rc" -eq 0 ] || fail "lintian ended with $rc"
echo "deb check: lintian finds no error and no warning"

if [ "$(id -u)" -ne 0 ]; then
    echo "deb check: not root, the package is not installed"
    exit 0
fi
# One installation at a time on this machine: parallel runs would remove
# each other's package.
exec 9>/var/lock/tabrix-deb-check
flock -w 600 9 || fail "another check holds the lock"
was_installed=no
dpkg-query -W -f='${Status}' tabrix 2>/dev/null | grep -q "install ok installed" && was_installed=yes
(cd "$out" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 \
    "./$(basename "${deb[0]}")" >/dev/null) || fail "apt-get install failed"
said="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/tabrix --version)" \
    || fail "installed tabrix --version failed"
[ "$said" = "Tabrix $version" ] || fail "installed tabrix --version said: $said"
dpkg -L tabrix | grep -q '/usr/share/applications/example.vandrel.tabrix.desktop' || fail "desktop entry not installed"
echo "deb check: installed with apt-get, /usr/bin/tabrix --version: $said"
if [ "$was_installed" = no ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=300 tabrix >/dev/null \
        || fail "apt-get remove failed"
fi
