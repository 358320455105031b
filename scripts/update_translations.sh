#!/usr/bin/env bash
# Brings the translation files up to date with the texts in the code: new texts
# appear as unfinished entries to translate, removed ones as vanished entries to
# delete. Usage: scripts/update_translations.sh [TS_FILE]; LUPDATE names the tool.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ts="${1:-$here/res/translations/tabrix_en.ts}"
lupdate="${LUPDATE:-/usr/lib/qt6/bin/lupdate}"

cd "$here"
"$lupdate" -silent -I . -locations none -source-language ru -target-language en \
    base table sort search edit output document app res -ts "$ts"
