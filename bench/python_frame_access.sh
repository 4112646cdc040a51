#!/bin/sh
# Frame access from Python against OpenCV and PyAV (needs the qx module of a bench build).
set -eu
dir=${1:-build-bench}
[ -d "$dir/python" ] || { echo "no Python module in $dir: skipped"; exit 0; }
PYTHONPATH="$dir/python:$dir/tests/python" exec /usr/bin/python3 "$(dirname "$0")/python_frame_access.py"
