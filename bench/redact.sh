#!/bin/sh
# qx-redact against the plain ffmpeg program: both transcode the same generated 1920x1080 H.264
# clip of 600 frames with the same x264 settings (medium, crf 18, 4:2:0); qx-redact also decodes
# through the plug-in (indexing the clip first, as on a first run), tracks one target and covers
# it. Two interleaved rounds; the best time of each side counts. Usage: bench/redact.sh BENCH_BUILD_DIR
set -eu
dir=${1:-build-bench}
limit=1.15
work="$dir/bench-media/redact"
mkdir -p "$work"
clip="$work/clip-1920x1080-600.mp4"
if [ ! -f "$clip" ] || [ ! -f "$clip.target" ]; then
    echo "making $clip"
    "$dir/bin/qx-redact-sample" "$clip" --size 1920x1080 --frames 600 --target-size 160x160 \
        --no-audio --preset veryfast --target-file "$clip.target"
fi
target=$(cat "$clip.target")
ffmpeg=${QX_FFMPEG:-ffmpeg}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

best_ffmpeg=""
best_redact=""
for round in 1 2; do
    t0=$(now)
    "$ffmpeg" -nostdin -hide_banner -loglevel error -y -i "$clip" -an \
        -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p "$work/ffmpeg.mp4"
    rm -f "$clip.idx"  # time a first run, which has to index the clip
    t1=$(now)
    # 6: written, with frames the tracker was unsure of; the timing still counts.
    "$dir/bin/qx-redact" "$clip" -o "$work/redacted.mp4" --target "$target" --force --quiet || [ $? -eq 6 ]
    t2=$(now)
    f=$(elapsed "$t0" "$t1")
    r=$(elapsed "$t1" "$t2")
    echo "round $round: ffmpeg $f s, qx-redact $r s"
    if [ -z "$best_ffmpeg" ] || less "$f" "$best_ffmpeg"; then best_ffmpeg=$f; fi
    if [ -z "$best_redact" ] || less "$r" "$best_redact"; then best_redact=$r; fi
done
ratio=$(awk -v a="$best_redact" -v b="$best_ffmpeg" 'BEGIN { printf "%.3f", a / b }')
echo "qx-redact / ffmpeg transcode (1920x1080, 600 frames, x264 medium crf 18): $ratio (limit $limit)"
# A benchmark reports; a goal missed on a shared, noisy machine is not a failure of the run.
awk -v r="$ratio" -v l="$limit" 'BEGIN { print (r <= l ? "goal met" : "goal missed") }'

