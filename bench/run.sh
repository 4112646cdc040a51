#!/bin/sh
# Runs every benchmark program of a bench build folder, one after another (shared machines are
# noisy: compare the ratios within one run, not absolute times).
set -eu
dir=${1:-build-bench}
status=0
for b in "$dir"/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_counters_tabular=true || status=1
done
for s in bench/*.sh; do
    [ "$(basename "$s")" = run.sh ] && continue
    [ -f "$s" ] || continue
    echo "== $(basename "$s")"
    sh "$s" "$dir" || status=1
done
exit $status
