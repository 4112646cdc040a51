#!/bin/sh
# Checks the layout of the lines changed against a base (a commit; by default the merge base with
# main) with .clang-format, so that new work follows it without the whole tree being reformatted.
# Prints what clang-format would change and fails when that is anything.
# Usage: format_check.sh [BASE]
set -eu
cd "$(dirname "$0")/.."
base=${1:-$(git merge-base HEAD main 2>/dev/null || git merge-base HEAD origin/main)}
# Renames are followed, so a moved file is checked only where its lines changed.
changes=$(git diff -M -U0 --no-color "$base" -- '*.c' '*.cpp' '*.h' '*.inc' |
    clang-format-diff-14 -p1 -binary clang-format-14)
case $changes in
    "")
        echo "format-check: the lines changed since $base follow .clang-format"
        ;;
    *)
        printf '%s\n' "$changes"
        echo "format-check: the lines above, changed since $base, differ from .clang-format" >&2
        exit 1
        ;;
esac
