#!/bin/sh
# The exported surface of each library against its committed list (tests/install/exports/<lib>.txt):
# the names `nm -D --defined-only` shows, one a line, sorted. `check` prints what was added or
# removed; `update` rewrites the lists from the libraries of the build.
# Usage: exports.sh check|update LIST_DIR LIBRARY...
set -eu
mode=$1 lists=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The library's own names: instances of the standard library's templates and the statics inside
# them (typeinfo, vtables, digit tables) are exported wherever the code happens to use them, so
# they are left out, as are the linker's section markers.
names() {
    nm -D --defined-only "$1" | awk '{ print $NF }' | LC_ALL=C sort -u >"$work/mangled"
    c++filt <"$work/mangled" | paste "$work/mangled" - |
        awk -F '\t' '$2 !~ /^((typeinfo|typeinfo name|vtable|guard variable) for )?std::/ &&
                      $1 !~ /^(__bss_start|_edata|_end)$/ { print $1 }'
}

status=0
for lib in "$@"; do
    name=$(basename "$lib")
    name=${name#lib}
    name=${name%%.so*}
    list=$lists/$name.txt
    if [ "$mode" = update ]; then
        names "$lib" >"$list"
        continue
    fi
    if [ ! -f "$list" ]; then
        echo "exports: no list $list for $lib" >&2
        status=1
        continue
    fi
    if ! names "$lib" | diff -u --label "$list (listed)" --label "$lib (built)" "$list" -; then
        status=1
    fi
done
if [ $status -ne 0 ]; then
    echo "exports: the exported names differ from the committed lists (+ built only, - listed only)." >&2
    echo "exports: when the change is meant, regenerate the lists with" >&2
    echo "exports:     cmake --build <build dir> --target update_exports" >&2
    echo "exports: and commit tests/install/exports/ with the change." >&2
fi
exit $status
