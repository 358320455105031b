#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop reads
# there: the menu entry, the software-centre description, the icons, the
# manual page and the program's own --help and --version.
# Usage: check-install.sh BUILD_DIR VERSION
set -euo pipefail

build="$1"
version="$2"
id=example.vandrel.tabrix
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -x "$prefix/bin/tabrix" ] || fail "bin/tabrix missing"
[ -f "$desktop" ] || fail "desktop entry missing"
[ -f "$metainfo" ] || fail "metainfo missing"

desktop-file-validate "$desktop" || fail "desktop-file-validate failed"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate failed"

for line in 'Name=Tabrix' 'Exec=tabrix %f' 'MimeType=text/csv;text/tab-separated-values;' "Icon=$id"; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks: $line"
done
for key in 'Name\[ru\]' 'Comment\[ru\]'; do
    grep -qE "^$key=.+" "$desktop" || fail "desktop entry lacks $key"
done
# The associations as a desktop's file manager sees them.
update-desktop-database "$prefix/share/applications"
for type in text/csv text/tab-separated-values; do
    grep -qE "^$type=(.*;)?$id\.desktop;" "$prefix/share/applications/mimeinfo.cache" \
        || fail "$type is not associated"
done

# Every PNG must be a square picture of its folder's size.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }
for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || fail "icon ${size}x${size} missing"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
    [ "$(png_size "$png")" = "${size}x${size}" ] || fail "$png is $(png_size "$png")"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "scalable icon missing"

for man in "$prefix/share/man/man1/tabrix.1.gz" "$prefix/share/man/ru/man1/tabrix.1.gz"; do
    gzip -t "$man" || fail "$man is not gzip"
    zcat "$man" | grep -q "^\.TH TABRIX 1 .*\"Tabrix $version\"" || fail "$man is not of version $version"
done
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo names no project licence"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$prefix/share/doc/tabrix/copyright" || fail "copyright file missing"
gzip -t "$prefix/share/doc/tabrix/changelog.gz" || fail "changelog.gz is not gzip"

# The installed program answers without a display and without a window.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/tabrix" --version 2>"$prefix/err")" \
    || fail "tabrix --version failed"
[ "$out" = "Tabrix $version" ] || fail "tabrix --version said: $out"
[ ! -s "$prefix/err" ] || fail "tabrix --version wrote to stderr: $(cat "$prefix/err")"
# The help speaks the system's language (the English translation is built in);
# a settings folder of its own keeps a stored language preference out.
for lang in ru_RU.UTF-8:Использование en_US.UTF-8:Usage; do
    out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE -u LC_ALL -u LC_MESSAGES \
        LANG="${lang%%:*}" XDG_CONFIG_HOME="$prefix/config" "$prefix/bin/tabrix" --help 2>"$prefix/err")" \
        || fail "tabrix --help failed"
    case "$out" in "${lang#*:}: tabrix "*"--version"*) ;; *) fail "tabrix --help (${lang%%:*}) said: $out" ;; esac
    [ ! -s "$prefix/err" ] || fail "tabrix --help wrote to stderr: $(cat "$prefix/err")"
done

echo "install check: passed ($prefix)"
