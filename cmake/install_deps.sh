#!/bin/sh
# Installs the Debian packages that are missing for a purpose: "build" (build and test; a test of
# qx-redact --batch spreads its rows with GNU parallel, xvfb and xdotool let the test of
# qx-redact --pick drive its window, opencv-doc holds the real footage the player is tested on),
# "bench" (the peer libraries the benchmarks compare against), "fuzz" (clang and its libFuzzer)
# or "format" (clang-format for make format-check).
# Installs nothing that is present.
set -eu

build_packages="cmake make g++ pkg-config ffmpeg
libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
libavfilter-dev libavdevice-dev libpostproc-dev libsdl2-dev libpng-dev
libgtest-dev libgmock-dev pybind11-dev python3-dev python3-numpy python3-pytest
binutils-mingw-w64-x86-64 parallel xvfb xdotool opencv-doc"
# opencv-doc (above) and visp-images-data ship the real footage of the tracking set (bench/tracking/).
bench_packages="libbenchmark-dev libopencv-dev libopencv-contrib-dev libffms2-dev libfftw3-dev hyperfine
python3-opencv python3-av visp-images-data libzmq3-dev time"
fuzz_packages="clang-14 libclang-rt-14-dev"
format_packages="git clang-format-14"

case "${1:-build}" in
    build) wanted=$build_packages ;;
    bench) wanted="$build_packages $bench_packages" ;;
    fuzz) wanted="$build_packages $fuzz_packages" ;;
    format) wanted=$format_packages ;;
    *) echo "usage: $0 build|bench|fuzz|format" >&2; exit 2 ;;
esac

missing=""
for p in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1; then
    run="sudo"
else
    echo "These packages are missing and this user cannot install them:$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$run apt-get update -q
$run env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
