#!/bin/sh
# `make demo`: runs the suite's demonstration program on what the build made.
set -eu
dir=${1:-build}
mkdir -p out
exec "$dir/bin/qx-demo" out
