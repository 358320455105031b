#!/bin/bash
# A load that runs into the memory the process may take stops at a record
# with the memory message, keeps what it read, and the program goes on:
# the view takes the rows, paints, scrolls, and the document closes. Run
# through tabrix-bench (a real view in a window) under a data-size limit.
#
#   load_under_memory_limit.sh TABRIX_GEN TABRIX_BENCH
set -u
gen=$1 bench=$2
command -v prlimit >/dev/null 2>&1 || { echo "prlimit not found"; exit 77; }
# AddressSanitizer reserves terabytes of shadow memory at start, which no
# data-size limit admits: such a bench cannot run under one. Its runtime is
# named in the binary whether linked dynamically (g++: libasan.so) or
# statically (clang++): both carry the symbol __asan_init.
if grep -aq __asan_init "$bench" || { command -v ldd >/dev/null 2>&1 && ldd "$bench" 2>/dev/null | grep -q libasan; }; then
    echo "built with AddressSanitizer: a data-size limit cannot hold its shadow memory"
    exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
records=1000000
"$gen" "$records" "$dir/t.csv" >/dev/null || exit 1
# 120 MB for a 100 MB file: the load stops after about half of it.
fail() { echo "FAIL: $*"; exit 1; }
# On one thread, and on workers, whose chunks run into the limit in any order.
for threads in 1 4; do
    out=$(prlimit --data=120000000 "$bench" "$dir/t.csv" --threads "$threads" --no-idle 2>&1)
    rc=$?
    printf '%s\n' "$out" | grep -E '^(load|repaint|scroll|close)|message'
    [ "$rc" = 0 ] || fail "the program ended with $rc"
    stopped=$(printf '%s\n' "$out" | sed -n 's/.*Ошибка памяти! Запись \([0-9]*\) не добавлена\..*/\1/p' | head -1)
    [ -n "$stopped" ] || fail "no memory message: the limit did not stop the load"
    rows=$(printf '%s\n' "$out" | sed -n 's/^load .* rows=\([0-9]*\) .*/\1/p')
    [ -n "$rows" ] || fail "no load line"
    [ "$rows" -gt 0 ] && [ "$rows" -lt "$records" ] || fail "rows=$rows"
    [ "$stopped" = $((rows + 1)) ] || fail "stopped at record $stopped with $rows rows"
    printf '%s\n' "$out" | grep -q '^close ' || fail "the program did not get to the close"
    echo "$threads threads: stopped at record $stopped, $rows records kept"
done
