#!/bin/sh
# Runs every libFuzzer target of a build tree for a while, all at once, and reports each one's
# executions. Usage: fuzz/run.sh <build dir> <seconds per target>
#
# Each target starts from the seeds its replay program writes and keeps what it finds in
# <build dir>/fuzz-work/<target>/found, so nothing new lands in the source tree; a crash leaves its
# input in <build dir>/fuzz-work/<target>/ (crash-*, leak-*, timeout-*) and fails the run.
set -eu

build=$(cd "$1" && pwd)
seconds=$2
targets="$build/fuzz/targets.txt"
[ -f "$targets" ] || { echo "$targets: missing (configure with clang and libFuzzer)" >&2; exit 2; }

tab=$(printf '\t')
pids=""
while IFS="$tab" read -r name args; do
    work="$build/fuzz-work/$name"
    rm -rf "$work/seeds" "$work/tmp" "$work/state" "$work/ipc"
    mkdir -p "$work/seeds" "$work/found" "$work/tmp" "$work/state"
    mkdir -m 700 "$work/ipc"
    # shellcheck disable=SC2086  # the replay arguments are words of their own
    "$build/bin/${name}_replay" --write "$work/seeds" $args >"$work/seeds.log" 2>&1 || {
        echo "$name: its replay program failed, see $work/seeds.log" >&2
        exit 1
    }
    (
        cd "$work"
        TMPDIR="$work/tmp" XDG_STATE_HOME="$work/state" QX_IPC_DIR="$work/ipc" \
            "$build/bin/${name}_fuzz" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
            -artifact_prefix="$work/" "$work/found" "$work/seeds" >"$work/fuzz.log" 2>&1
    ) &
    pids="$pids $!:$name"
done <"$targets"

failed=0
for entry in $pids; do
    pid=${entry%%:*}
    name=${entry#*:}
    work="$build/fuzz-work/$name"
    if wait "$pid"; then status=ok; else status=FAILED; failed=1; fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log" | tail -n 1)
    found=$(find "$work/found" -type f | wc -l)
    printf '%-22s %-6s %12s executions in %s s, %s corpus entries found\n' "$name" "$status" "${runs:-?}" \
        "$seconds" "$found"
    [ "$status" = ok ] || tail -n 40 "$work/fuzz.log" >&2
done
exit $failed
