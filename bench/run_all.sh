#!/bin/sh
# Runs every benchmark goal on the 1,000,000-record table and prints the
# figures. Each sort runs in a fresh process on the file as generated, so no
# run starts from an order an earlier one left behind.
#
#   bench/run_all.sh [BUILD_DIR]       (default: build-bench beside bench/)
#
# Environment: TABRIX_BENCH_DIR (where the data goes, default
# ${TMPDIR:-/tmp}/tabrix-bench), RECORDS (default 1000000), RUNS (default 1),
# LARGE=1 also loads and sorts ten times RECORDS (a file ten times the size,
# kept in TABRIX_BENCH_DIR like the others).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
gen=$build/bench/tabrix-gen
bench=$build/bench/tabrix-bench
program=$build/app/tabrix
records=${RECORDS:-1000000}
runs=${RUNS:-1}
dir=${TABRIX_BENCH_DIR:-${TMPDIR:-/tmp}/tabrix-bench}

for tool in "$gen" "$bench" "$program"; do
    if [ ! -x "$tool" ]; then
        echo "missing $tool: build the tabrix-gen and tabrix-bench targets first" >&2
        exit 1
    fi
done

mkdir -p "$dir"
generate() { # FILE RECORDS [tabrix-gen options]
    file=$1 n=$2
    shift 2
    if [ ! -f "$file" ]; then
        echo "generating $file"
        "$gen" "$n" "$file.part" "$@" >/dev/null
        mv "$file.part" "$file"
    fi
}
data=$dir/table-$records.csv
generate "$data" "$records"
cp1251=$dir/table-$records-cp1251.csv
generate "$cp1251" "$records" --cyrillic cp1251
quoted=$dir/table-$records-quoted.csv
generate "$quoted" "$records" --quoted
# The workbook export's goal is for a tenth of the records.
tenth=$dir/table-$((records / 10)).csv
generate "$tenth" $((records / 10))
large=
if [ "${LARGE:-}" = 1 ]; then
    large=$dir/table-$((records * 10)).csv
    generate "$large" $((records * 10))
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

    # The goals of one thread, and of eight where the machine has them.
    echo "-- one thread: General, Numeric, DateDMY, TimeHMS, three keys"
    for k in 1:1 3:3 4:4 5:7 2:1,4:4,3:3; do
        quiet "$data" --threads 1 --sort "$k" --no-idle | grep '^sort '
    done
    echo "-- one thread: half the records selected, sorted by Name, then saved"
    quiet "$data" --threads 1 --select-half --sort 1:1 --save "$dir/saved-$records.csv"
    rm -f "$dir/saved-$records.csv"
    echo "-- eight threads: General"
    quiet "$data" --threads 8 --sort 1:1 --no-idle | grep '^sort '

    echo "-- load without detection"
    quiet "$data" --no-detect | grep '^load '
    echo "-- load of the same records in windows-1251, and quoted"
    quiet "$cp1251" | grep '^load '
    quiet "$quoted" | grep '^load '

    echo "-- find (no match): one column, then every field anywhere; filter and clear"
    quiet "$data" --find zzzz --column 1 | grep '^find '
    quiet "$data" --find zzzz --anywhere --filter 2:fa
    echo "-- regular-expression filter, case on and off, one thread and 8; the plain one for comparison"
    quiet "$data" --threads 1 --filter '1:^[A-M][a-z]*n$' --regex --case | grep '^filter 1'
    quiet "$data" --threads 1 --filter '1:^[A-M][a-z]*n$' --regex | grep '^filter 1'
    quiet "$data" --threads 8 --filter '1:^[A-M][a-z]*n$' --regex --case | grep '^filter 1'
    quiet "$data" --threads 1 --filter 1:Ma | grep '^filter 1'
    echo "-- report, three conditions; replace all of - by /; invert the selection"
    quiet "$data" --report "2 = Ufa 1 AND 3 > 100 3 OR 8 = Y 1" --replace - / --invert
    echo "-- delete every second record, 500,000 contiguous ones, undo both; move"
    quiet "$data" --delete-every 2 --delete-span 500000 --move 1000
    echo "-- export in four formats, import of the file"
    quiet "$data" --export "$dir/e.csv" --export "$dir/e.txt" --export "$dir/e.html" \
        --export "$dir/e.xml" --import "$data"
    rm -f "$dir/e.csv" "$dir/e.txt" "$dir/e.html" "$dir/e.xml"
    # The whole process timed from outside, the output synced, on the same
    # N CPUs (at most 8) as GNU sort's pinned job.
    cpus=$(nproc); [ "$cpus" -gt 8 ] && cpus=8
    echo "-- batch sort by Name against GNU sort, $cpus CPUs"
    seconds() { start=$(date +%s.%N); "$@"; end=$(date +%s.%N); echo "$start $end" | awk '{printf "%.3f s", $2 - $1}'; }
    batch_sort() {
        taskset -c 0-$((cpus - 1)) "$program" --batch "$data" --sort name -o "$dir/b.csv" 2>/dev/null && sync "$dir/b.csv"
    }
    gnu_sort() {
        tail -n +2 "$data" | LC_ALL=C taskset -c 0-$((cpus - 1)) sort --parallel="$cpus" -s -t';' -k2,2f -S 1G \
            -o "$dir/g.csv" && sync "$dir/g.csv"
    }
    echo "batch sort           $(seconds batch_sort)"
    echo "GNU sort             $(seconds gnu_sort)"
    rm -f "$dir/b.csv" "$dir/g.csv"
    # The same job through the benchmark (its save right after the sort,
    # before any relayout), and what writing the file's bytes costs.
    echo "-- open, sort by Name and save on $cpus threads against GNU sort; the save against cat + sync"
    bench_job() {
        taskset -c 0-$((cpus - 1)) "$bench" --threads "$cpus" --no-idle "$data" --sort 1:1 --save "$dir/j.csv" \
            >"$dir/j.log" 2>&1 && sync "$dir/j.csv"
    }
    cat_sync() { cat "$data" >"$dir/c.csv" && sync "$dir/c.csv"; }
    echo "whole job            $(seconds bench_job)"
    grep '^save ' "$dir/j.log"
    echo "GNU sort             $(seconds gnu_sort)"
    echo "cat + sync           $(seconds cat_sync)"
    rm -f "$dir/j.csv" "$dir/j.log" "$dir/c.csv" "$dir/g.csv"
    echo "-- workbook export of a tenth of the records"
    quiet "$tenth" --export "$dir/e.xlsx" | grep '^export '
    rm -f "$dir/e.xlsx"
    echo "-- print of 1000 grid pages"
    quiet "$data" --print "$dir/p.pdf"
    rm -f "$dir/p.pdf"
    if [ -n "$large" ]; then
        # The idle step lays the sorted records out again before the close,
        # as the program does while the user looks at them.
        echo "-- ten times the records: load, sort General (one thread), idle, close"
        quiet "$large" --threads 1 --sort 1:1
    fi
    i=$((i + 1))
done
