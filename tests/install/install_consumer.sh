#!/bin/sh
# Installs the build tree into a prefix of its own, then builds a C consumer of the installed
# Decoder_* interface through pkg-config alone and runs it on a catalogue clip; with PYTHON (not
# "-"), also imports the installed Python module and checks that it loads the installed libraries.
# Usage: install_consumer.sh CMAKE BUILD_DIR CC CONSUMER_SOURCE MEDIA_PATH_PROGRAM PYTHON [CFLAGS...]
set -eu
cmake=$1 build=$2 cc=$3 source=$4 media_path=$5 python=$6
shift 6
prefix=$(mktemp -d "${TMPDIR:-/tmp}/qx-prefix.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

# What `cmake --install --prefix` runs; a destination outside the prefix is an error instead of a
# write into the system.
"$cmake" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_ERROR_ON_ABSOLUTE_INSTALL_DESTINATION=ON \
    -P "$build/cmake_install.cmake" >/dev/null

pc=$(find "$prefix" -name varnel.pc)
[ -n "$pc" ] || { echo "install_consumer: no varnel.pc under $prefix" >&2; exit 1; }
export PKG_CONFIG_PATH="${pc%/*}"
for lib in varnel tessaly movara pursek; do
    for dir in $(pkg-config --variable=includedir $lib) $(pkg-config --variable=libdir $lib); do
        case $dir in
            "$prefix"/*) ;;
            *) echo "install_consumer: $lib.pc names $dir, outside $prefix" >&2; exit 1 ;;
        esac
    done
done

# Every installed program and library finds the libraries through its run path, relative to
# itself, whatever the library folder is called (lib, lib64, lib/x86_64-linux-gnu).
libdir=$(cd "$(pkg-config --variable=libdir varnel)" && pwd -P)
find "$prefix" -type f \( -perm -u+x -o -name '*.so*' \) | while read -r file; do
    runpath=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    [ -n "$runpath" ] || continue
    origin=$(dirname "$file")
    found=no
    for entry in $(echo "$runpath" | tr ':' ' '); do
        dir=$(echo "$entry" | sed "s|\$ORIGIN|$origin|; s|\${ORIGIN}|$origin|")
        [ -d "$dir" ] && [ "$(cd "$dir" && pwd -P)" = "$libdir" ] && found=yes
    done
    if [ $found = no ]; then
        echo "install_consumer: the run path of $file ($runpath) does not lead to $libdir" >&2
        exit 1
    fi
done

# shellcheck disable=SC2046 # pkg-config's output is a list of flags
"$cc" -std=c99 -pedantic-errors -Wall -Werror "$@" -o "$prefix/consumer" "$source" \
    $(pkg-config --cflags --libs movara) -Wl,-rpath,"$(pkg-config --variable=libdir movara)"
if ldd "$prefix/consumer" | grep -q "$build"; then
    echo "install_consumer: the consumer loads libraries of the build tree" >&2
    exit 1
fi
# shellcheck disable=SC2046 # path, frame count and size
"$prefix/consumer" $("$media_path" gop12_bframes.mp4)

[ "$python" = - ] && exit 0
module=$(find "$prefix" -name 'qx.cpython-*.so')
[ -n "$module" ] || { echo "install_consumer: no Python module under $prefix" >&2; exit 1; }
PYTHONPATH=$(dirname "$module") "$python" - "$prefix" <<'PY'
import sys
import qx
prefix = sys.argv[1]
assert qx.__file__.startswith(prefix + "/"), qx.__file__
maps = open("/proc/self/maps").read().split()
for lib in ("libvarnel", "libtessaly", "libmovara", "libpursek"):
    paths = {p for p in maps if "/" + lib + ".so" in p}
    assert paths and all(p.startswith(prefix + "/") for p in paths), (lib, paths)
print("install_consumer: the qx module and its libraries come from", prefix)
PY
