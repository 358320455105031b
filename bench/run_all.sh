#!/bin/sh
# Runs every benchmark goal on the 1,000,000-record table and prints the
# figures. Each sort runs in a fresh process on the file as generated, so no
# run starts from an order an earlier one left behind.
#
#   bench/run_all.sh [BUILD_DIR]       (default: build-bench beside bench/)
#
# Environment: TABRIX_BENCH_DIR (where the data goes, default
# ${TMPDIR:-/tmp}/tabrix-bench), RECORDS (default 1000000), RUNS (default 1).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
gen=$build/bench/tabrix-gen
bench=$build/bench/tabrix-bench
records=${RECORDS:-1000000}
runs=${RUNS:-1}
dir=${TABRIX_BENCH_DIR:-${TMPDIR:-/tmp}/tabrix-bench}

for tool in "$gen" "$bench"; do
    if [ ! -x "$tool" ]; then
        echo "missing $tool: build the tabrix-gen and tabrix-bench targets first" >&2
        exit 1
    fi
done

mkdir -p "$dir"
data=$dir/table-$records.csv
if [ ! -f "$data" ]; then
    echo "generating $data"
    "$gen" "$records" "$data"
fi

# Qt's notes about the offscreen platform are noise here; messages from the
# program itself would show up as "message [...]" lines and are kept.
quiet() {
    "$bench" "$@" 2>&1 | grep -v -e '^QStandardPaths:' -e '^This plugin does not support'
}

i=1
while [ "$i" -le "$runs" ]; do
    [ "$runs" -gt 1 ] && echo "== run $i of $runs"

    echo "-- load and save"
    quiet "$data" --save "$dir/saved-$records.csv"
    if cmp -s "$data" "$dir/saved-$records.csv"; then
        echo "saved file is byte-identical to the input"
    else
        echo "saved file DIFFERS from the input"
    fi
    rm -f "$dir/saved-$records.csv"

    # Columns: 0 Id, 1 Name, 2 City, 3 Amount, 4 Date, 5 Time, 6 Code,
    # 7 Text, 8 Flag, 9 Count.
    echo "-- General: Name";       quiet "$data" --sort 1:1
    echo "-- Numeric: Amount";     quiet "$data" --sort 3:3
    echo "-- DateDMY: Date";       quiet "$data" --sort 4:4
    echo "-- TimeHMS: Time";       quiet "$data" --sort 5:7
    echo "-- three keys: City, Date, Amount"
    quiet "$data" --sort 2:1,4:4,3:3
    # Saving a sorted table walks its records in an order far from the one
    # they were allocated in.
    echo "-- sorted by Name, then saved"
    quiet "$data" --sort 1:1 --save "$dir/saved-$records.csv"
    rm -f "$dir/saved-$records.csv"
    echo "-- columns: add, duplicate, delete; width by data of Text; paste of 100,000 lines"
    quiet "$data" --columns --width-by-data 7 --paste 100000
    i=$((i + 1))
done
