#!/bin/sh
# Trackers and qx-redact on the hand-annotated real footage of bench/tracking/ (see its README).
# Usage: bench/tracking_set.sh BENCH_BUILD_DIR [tracking_set options, e.g. --targets vtest-van]
set -eu
dir=${1:-build-bench}
[ $# -gt 0 ] && shift
exec "$dir/bin/tracking_set" "$@"
