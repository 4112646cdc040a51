#!/bin/sh
# qx-redact against the plain ffmpeg transcode a user would run instead: both encode the same
# generated clip (1920x1080, 60 fps, 20 s, with a tone) with x264 at the same preset and crf and
# copy the audio. qx-redact also decodes through the plug-in, tracks one target and covers it:
# once without the clip's index (a first run, which indexes the clip) and once with it. For each
# preset the three runs follow each other in this one run of the script. Times are wall-clock
# seconds, memory the peak resident set (GNU time); the processor time (user and system, all
# threads) is shown beside them, since on a busy machine the wall-clock time follows it.
# Usage: bench/redact.sh BENCH_BUILD_DIR
set -eu
dir=${1:-build-bench}
time_goal=1.05
memory_goal=1.2
crf=18
work="$dir/bench-media/redact"
mkdir -p "$work"
clip="$work/clip-1920x1080-60fps-1200.mp4"
if [ ! -f "$clip" ] || [ ! -f "$clip.target" ]; then
    echo "making $clip"
    "$dir/bin/qx-redact-sample" "$clip" --size 1920x1080 --frames 1200 --rate 60 --target-size 160x160 \
        --preset veryfast --target-file "$clip.target"
fi
target=$(cat "$clip.target")
ffmpeg=${QX_FFMPEG:-ffmpeg}

# Runs the command; sets $seconds, $kib and $cpu (processor seconds).
measure() {
    /usr/bin/time -f "%e %M %U %S" -o "$work/measure.txt" "$@" || [ $? -eq 6 ]  # 6: written, some frames unsure
    # The figures are the last line: GNU time puts a line about a non-zero exit before them.
    read -r seconds kib user system <<EOF
$(tail -n 1 "$work/measure.txt")
EOF
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { awk -v r="$1" -v l="$2" 'BEGIN { print (r <= l ? "goal met" : "goal missed") }'; }

for preset in ultrafast medium; do
    measure "$ffmpeg" -nostdin -hide_banner -loglevel error -y -i "$clip" -c:v libx264 -preset "$preset" \
        -crf "$crf" -c:a copy "$work/ffmpeg.mp4"
    f_s=$seconds
    f_kib=$kib
    f_cpu=$cpu
    echo "$preset: ffmpeg transcode $f_s s, $f_kib KiB, processor $f_cpu s"
    rm -f "$clip.idx"
    for run in first second; do
        measure "$dir/bin/qx-redact" "$clip" -o "$work/redacted.mp4" --target "$target" --preset "$preset" \
            --crf "$crf" --force --quiet
        t=$(ratio "$seconds" "$f_s")
        m=$(ratio "$kib" "$f_kib")
        echo "$preset, $run run: qx-redact $seconds s, $kib KiB, processor $cpu s: time $t ($(verdict "$t" "$time_goal"), goal $time_goal)," \
            "memory $m ($(verdict "$m" "$memory_goal"), goal $memory_goal), processor $(ratio "$cpu" "$f_cpu")"
    done
done
# A benchmark reports; a goal missed on a shared, noisy machine is not a failure of the run.
