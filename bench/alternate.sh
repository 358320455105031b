#!/bin/bash
# Runs two or more builds of tabrix-bench alternately on one file, so that
# the noise of a shared machine falls on all of them alike, and prints the
# fastest and the median wall time and cpu= of the load and the save of each,
# and whether each saved the file back byte for byte.
#
#   bench/alternate.sh RUNS FILE BENCH... [-- BENCH_ARGS...]
#
# e.g. bench/alternate.sh 11 /tmp/quoted.csv old/tabrix-bench new/tabrix-bench -- --quote '"' --threads 1 --no-idle
# The save goes to a file beside FILE that is removed before each run (so a
# run never pays for dropping the last run's output).
set -u
runs=$1 file=$2
shift 2
benches=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    benches+=("$1")
    shift
done
[ $# -gt 0 ] && shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < runs; i++)); do
    for k in "${!benches[@]}"; do
        out=$file.alternate-$k.csv
        rm -f "$out"
        "${benches[$k]}" "$file" "$@" --save "$out" 2>&1 | awk -v w="$work/$k" '
            /^(load|save) / {
                cpu = $0; sub(/.*cpu=/, "", cpu)
                print $2 >> (w "." $1); print cpu + 0 >> (w "." $1 "cpu")
            }'
    done
done
stat() { sort -n "$1" | awk '{t[NR] = $1} END {printf "%.3f / %.3f", t[1], t[int((NR + 1) / 2)]}'; }
echo "fastest / median of $runs runs, seconds: $*"
for k in "${!benches[@]}"; do
    same=differs
    cmp -s "$file" "$file.alternate-$k.csv" && same="byte-identical"
    printf '%s\n  load %s, cpu %s; save %s, cpu %s; saved file %s\n' "${benches[$k]}" \
        "$(stat "$work/$k.load")" "$(stat "$work/$k.loadcpu")" \
        "$(stat "$work/$k.save")" "$(stat "$work/$k.savecpu")" "$same"
    rm -f "$file.alternate-$k.csv"
done
