#!/bin/sh
# qx-redact --pick as a user drives it: a virtual X server (Xvfb) for its window, synthetic mouse
# and keys (xdotool), and the printed --target arguments checked against the boxes dragged.
# Usage: pick_window_test.sh no-display|window QX_REDACT QX_REDACT_SAMPLE
# Every wait has a deadline and polls what it waits for; exit code 77 tells ctest the test was
# skipped (no Xvfb or xdotool here).
set -u
mode=$1 redact=$2 sample=$3
kWait=30  # seconds any one step may take on a loaded machine
kTolerance=2  # pixels a printed coordinate may differ from the drag
# Under AddressSanitizer: the display libraries SDL loads for a window are unloaded again by
# SDL_Quit, and what they keep then shows as leaks from an unknown module that no suppression can
# name. Runs that reach a display are therefore not leak-checked (those without one, and the
# session's own tests, are); every other check stays on.
on_display="ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:-}:print_suppressions=0"  # the one error line stays one line

fail() {
    echo "FAIL: $*" >&2
    for f in picker.err xvfb.err; do [ -s "$f" ] && sed "s/^/$f: /" "$f" >&2; done
    exit 1
}

# Polls the command "$@" every 50 ms until it succeeds; fails the test after kWait seconds.
wait_for() {
    what=$1
    shift
    deadline=$(($(date +%s) + kWait))
    until "$@"; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "gave up waiting for $what"
        sleep 0.05
    done
}

make_clip() {  # NAME WxH FRAMES
    QX_FFMPEG=${QX_FFMPEG:-ffmpeg} "$sample" "$1" --size "$2" --frames "$3" --preset ultrafast --no-audio \
        --target-file "$1.target" >/dev/null || fail "cannot make the clip $1"
}

# The words of picked.txt with the coordinates compared within kTolerance: "ID:X,Y,W,H@FRAME ...".
check_picked() {
    expected=$1
    [ "$(wc -l <picked.txt)" -eq 1 ] || fail "expected one line of arguments, got: $(cat picked.txt)"
    awk -v want="$expected" -v tol="$kTolerance" '
        function fields(text, out) { gsub(/[:,@]/, " ", text); return split(text, out, " ") }
        {
            n = split(want, w, " ")
            if (NF != 2 * n) exit 1
            for (i = 1; i <= n; ++i) {
                if ($(2 * i - 1) != "--target") exit 1
                fields($(2 * i), got); fields(w[i], ref)
                if (got[1] != ref[1] || got[6] != ref[6]) exit 1  # ID and frame exactly
                for (k = 2; k <= 5; ++k) if (got[k] - ref[k] > tol || ref[k] - got[k] > tol) exit 1
            }
        }' picked.txt || fail "printed '$(cat picked.txt)', expected about '$expected'"
}

if [ "$mode" = no-display ]; then
    make_clip clip.mp4 320x240 10
    # Nothing to open a window on: no display named, or one that is not there.
    for display in "" ":4093"; do
        [ -n "$display" ] && [ -e "/tmp/.X11-unix/X${display#:}" ] && continue
        env -u WAYLAND_DISPLAY DISPLAY="$display" "$redact" --pick clip.mp4 >picked.txt 2>picker.err
        rc=$?
        [ $rc -eq 2 ] || fail "DISPLAY='$display': exit code $rc, expected 2"
        [ ! -s picked.txt ] || fail "DISPLAY='$display': printed $(cat picked.txt)"
        [ "$(wc -l <picker.err)" -eq 1 ] && grep -q -e "--pick" picker.err ||
            fail "DISPLAY='$display': expected one error line, got: $(cat picker.err)"
    done
    echo "no display: exit code 2 with one line"
    exit 0
fi

command -v Xvfb >/dev/null && command -v xdotool >/dev/null || {
    echo "SKIP: Xvfb or xdotool is not installed (cmake/install_deps.sh build installs them)"
    exit 77
}

# Xvfb chooses a free display itself and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt 2>xvfb.err &
xvfb=$!
picker=
trap 'kill $picker $xvfb 2>/dev/null' EXIT
wait_for "Xvfb to start" test -s display.txt
DISPLAY=:$(cat display.txt)
export DISPLAY
unset WAYLAND_DISPLAY

make_clip clip.mp4 320x240 20
make_clip large.mp4 1600x1200 4
# The same clip tagged to be shown turned a quarter: 240x320 upright.
"${QX_FFMPEG:-ffmpeg}" -nostdin -v error -i clip.mp4 -c copy -metadata:s:v:0 rotate=90 rotated.mp4 ||
    fail "cannot make rotated.mp4"

# Starts the picker with "$@" and sets $window once its window is on the screen.
start_picker() {
    env "$on_display" "$redact" --pick "$@" >picked.txt 2>picker.err &
    picker=$!
    window=
    wait_for "the window of qx-redact --pick $*" find_window
}
find_window() {
    kill -0 "$picker" 2>/dev/null || fail "qx-redact --pick ended before its window showed"
    window=$(xdotool search --onlyvisible --pid "$picker" 2>/dev/null | head -n 1)
    [ -n "$window" ]
}
window_size() {  # sets WIDTH and HEIGHT
    geometry=$(xdotool getwindowgeometry --shell "$window") || fail "the window $window went away"
    eval "$geometry"
}
title_has() { xdotool getwindowname "$window" | grep -q -F -e "$1"; }
drag() {  # X1 Y1 X2 Y2, window pixels
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1 \
        mousemove --window "$window" $((($1 + $3) / 2)) $((($2 + $4) / 2)) \
        mousemove --window "$window" "$3" "$4" mouseup 1
}
finish_picker() {  # EXPECTED_EXIT_CODE
    deadline=$(($(date +%s) + kWait))
    while kill -0 "$picker" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "qx-redact --pick did not end"
        sleep 0.05
    done
    wait "$picker"
    rc=$?
    picker=
    [ $rc -eq "$1" ] || fail "exit code $rc, expected $1"
}

# A frame beyond the last: the usage code and a line that names the frames there are.
env "$on_display" "$redact" --pick clip.mp4 --frame 20 >picked.txt 2>picker.err
rc=$?
[ $rc -eq 2 ] && grep -q -F "has frames 0 to 19" picker.err || fail "--frame 20 of 20 frames: exit code $rc"

# Two boxes, one on frame 5 and one after a step to frame 6; the title says when each step landed.
start_picker clip.mp4 --frame 5
title_has "clip.mp4" && title_has "frame 5 " || fail "title: $(xdotool getwindowname "$window")"
drag 40 30 120 90
wait_for "the first box" title_has "| 1 box"
xdotool key Right
wait_for "frame 6" title_has "frame 6 "
drag 260 180 200 100
wait_for "the second box" title_has "| 2 boxes"
xdotool key Return
finish_picker 0
check_picked "1:40,30,80,60@5 2:200,100,60,80@6"
echo "picked: $(cat picked.txt)"

# Escape: its own exit code and nothing printed.
start_picker clip.mp4
drag 10 10 50 50
wait_for "the box" title_has "| 1 box"
xdotool key Escape
finish_picker 9
[ ! -s picked.txt ] || fail "Escape printed $(cat picked.txt)"

# A frame larger than the screen is shown shrunk; the boxes are still in the video's pixels.
start_picker large.mp4
window_size
[ "$WIDTH" -lt 1600 ] && [ "$HEIGHT" -lt 1200 ] || fail "a 1600x1200 frame got a ${WIDTH}x$HEIGHT window"
drag 100 80 500 400
wait_for "the box" title_has "| 1 box"
xdotool key Return
finish_picker 0
to_video() { echo $((($1 * $2 + $3 / 2) / $3)); }  # window pixels to video pixels: value, video size, window size
x=$(to_video 100 1600 "$WIDTH") y=$(to_video 80 1200 "$HEIGHT")
check_picked "1:$x,$y,$(($(to_video 500 1600 "$WIDTH") - x)),$(($(to_video 400 1200 "$HEIGHT") - y))@0"

# A phone's video is shown and picked upright: a box low in the 240x320 picture.
start_picker rotated.mp4
window_size
[ "$WIDTH" -eq 240 ] && [ "$HEIGHT" -eq 320 ] || fail "the turned 320x240 clip got a ${WIDTH}x$HEIGHT window"
drag 20 250 100 310
wait_for "the box" title_has "| 1 box"
xdotool key Return
finish_picker 0
check_picked "1:20,250,80,60@0"

# With -o the run starts with the picked box: the sample's target in frame 0.
IFS=, read -r tx ty tw th <clip.mp4.target
start_picker clip.mp4 -o out.mp4 --preset ultrafast --fail-secure --quiet
drag "$tx" "$ty" $((tx + tw)) $((ty + th))
wait_for "the box" title_has "| 1 box"
xdotool key Return
finish_picker 0
[ -s out.mp4 ] || fail "-o out.mp4 was not written"
[ ! -s picked.txt ] || fail "with -o the targets were printed: $(cat picked.txt)"
echo "window: two boxes with a step, Escape, a shrunk frame, a turned clip and a run with -o"
