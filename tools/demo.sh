#!/bin/sh
# `make demo`: runs qx-redact on the bundled sample (made by the build from its recipe: a target
# moving over a textured background) with the target's rectangle in the first frame, and writes
# the redacted video, the tracks and a contact sheet into out/.
set -eu
dir=${1:-build}
sample="$dir/demo/sample.mp4"
target=$(cat "$dir/demo/sample.target")
mkdir -p out
echo "qx-redact $sample -o out/sample-redacted.mp4 --target $target --tracks out/sample-tracks.csv --preview out/sample-preview.png --force"
status=0
"$dir/bin/qx-redact" "$sample" -o out/sample-redacted.mp4 --target "$target" \
    --tracks out/sample-tracks.csv --preview out/sample-preview.png --force || status=$?
# 6: written, with frames the tracker was unsure of (its last line says which); still a demo.
[ "$status" -eq 0 ] || [ "$status" -eq 6 ] || exit "$status"
echo
echo "Redacted video: out/sample-redacted.mp4"
echo "Tracks:         out/sample-tracks.csv"
echo "Contact sheet:  out/sample-preview.png"
