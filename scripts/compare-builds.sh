#!/bin/bash
# Compares what two builds of tabrix-bench make of the same random tables:
# the load line (records, columns, encoding, dialect, line ends) and the bytes
# each saves, after the same steps. A difference is a change in behaviour,
# found before a user finds it (a faster reader or writer must give the same
# bytes).
#
#   scripts/compare-builds.sh OLD_BENCH NEW_BENCH [FIRST_SEED LAST_SEED] [rough|mixed|clean]
#
# Steps tried for every table are in STEPS (one set per line); the tables
# that differ are kept in the work folder (WORK, default a new temporary one),
# with each build's load line and save (differ-SEED-RUN.old.csv, ...).
# A save that differs is counted apart when the new one keeps the file's own
# records (scripts/kept_lines.py, which splits both files into records as
# the program reads them in the load line's dialect: the same bytes, or the
# records reordered by a sort, less the deleted ones, or all but the replaced
# ones) and the load line is the same: the old build rewrote lines the new
# one writes as read. A difference is said to be in the load line or in the
# save.
set -u
old=$1 new=$2 first=${3:-1} last=${4:-50} kind=${5:-clean}
here=$(cd "$(dirname "$0")" && pwd)
work=${WORK:-$(mktemp -d)}
steps=${STEPS:-'
--quote \"
--delim , --quote \"
--quote none
--sort 0:3
--sort 1:1,0:3 --reverse
--replace a Я --sort 0:1
--delete-every 3 --sort 1:3'}
differ=0
kept=0
tried=0
load_line() { grep -aE '^load' | sed -E 's/ [0-9.]+ s / /; s/ table=.*//'; }
for seed in $(seq "$first" "$last"); do
    table=$work/t$seed.csv
    python3 "$here/random_tables.py" "$seed" "$table" "$kind"
    while IFS= read -r opts; do
        eval "set -- $opts" || { echo "bad steps: $opts"; exit 2; }
        "$old" "$table" "$@" --save "$work/old.csv" 2>/dev/null | load_line >"$work/old.load"
        "$new" "$table" "$@" --save "$work/new.csv" 2>/dev/null | load_line >"$work/new.load"
        tried=$((tried + 1))
        same=1
        cmp -s "$work/old.load" "$work/new.load" || same=0
        if [ -e "$work/old.csv" ] || [ -e "$work/new.csv" ]; then
            cmp -s "$work/old.csv" "$work/new.csv" || same=0
        fi
        if [ $same = 0 ] && cmp -s "$work/old.load" "$work/new.load" && [ -e "$work/new.csv" ] \
            && python3 "$here/kept_lines.py" "$table" "$work/new.csv" "$opts" "$work/new.load"; then
            kept=$((kept + 1))
        elif [ $same = 0 ]; then
            what=save
            cmp -s "$work/old.load" "$work/new.load" || what=load
            echo "differ ($what): seed $seed ($kind), steps: $opts"
            cp "$table" "$work/differ-$seed.csv"
            # What each build made of it, for a look at the difference.
            for b in old new; do
                cp "$work/$b.load" "$work/differ-$seed-$tried.$b.load"
                [ -e "$work/$b.csv" ] && cp "$work/$b.csv" "$work/differ-$seed-$tried.$b.csv"
            done
            differ=$((differ + 1))
        fi
        rm -f "$work/old.csv" "$work/new.csv"
    done <<<"$(printf '%s\n' "$steps" | sed '/^$/d')"
    rm -f "$table"
done
echo "$tried runs, $differ differ, $kept keep the file's lines where the old build rewrote them (work folder $work)"
[ $differ = 0 ]
