#!/bin/sh
# Runs one test command in a fresh folder with its own state, IPC and working directories.
# The folder is removed after a pass and kept (and named) after a failure.
# @QX_TEST_ENV@
base=${QX_TEST_TMPDIR:-${TMPDIR:-/tmp}}
root=$(mktemp -d "$base/qxtest.XXXXXX") || exit 1
mkdir -p "$root/state" "$root/work" && mkdir -m 700 "$root/ipc" || exit 1
export XDG_STATE_HOME="$root/state" QX_IPC_DIR="$root/ipc" TMPDIR="$root/work"
cd "$root/work" || exit 1
"$@"
rc=$?
if [ $rc -eq 0 ]; then
    rm -rf "$root"
else
    echo "run_isolated: exit code $rc; test folder kept at $root" >&2
fi
exit $rc
