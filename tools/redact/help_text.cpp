#include "options.h"

#ifndef QX_REDACT_VERSION
#error "QX_REDACT_VERSION is set by the build"
#endif

namespace qx_redact {

std::string help_text() {
    return R"(Usage: qx-redact INPUT -o OUTPUT --target X,Y,W,H[@FRAME] [--target ...] [options]

Follows each target through the video INPUT and covers it with a mosaic, writing OUTPUT as H.264
video (4:2:0, plays everywhere) with the same frame count and frame rate as INPUT.

Targets:
  --target X,Y,W,H[@FRAME]
                   the object's rectangle (pixels from the top-left corner) in frame FRAME
                   (counted from 0; default: the first frame worked on). Give --target once per
                   object. A target given again with a later @FRAME, overlapping an earlier
                   target's box in that frame, re-anchors that target when its box has drifted.
                   The mosaic reaches a little beyond each tracked box (a tenth of its size, 2 to
                   16 pixels), as the box can trail a moving target by a pixel or two.

Options:
  -o, --output FILE   the redacted video; its extension picks the container (.mp4, .mkv, .mov)
  --block N           mosaic block size in pixels (default: from the frame size, 8 or more)
  --from F, --to T    work on frames F to T only (inclusive); the others are copied unchanged
  --crf N             x264 quality, 0 (lossless) to 51 (default 18)
  --preset NAME       x264 speed preset, ultrafast ... veryslow (default medium)
  --tracks FILE       write a CSV line per frame and target: frame,target,x,y,w,h,result
                      (result: anchored, accepted, rejected or no-room)
  --preview FILE.png  write a contact sheet of 12 evenly spaced frames with the boxes drawn
  --no-audio          leave the audio out (by default the source's audio is copied as it is,
                      or encoded as AAC when OUTPUT's container cannot hold it)
  --fail-secure       while the tracker loses a target, keep covering its last position and
                      grow the mosaic by a quarter of the target's size per frame, up to the
                      whole frame, until the target is found again
  --force             replace OUTPUT (and --tracks/--preview files) when they exist
  -q, --quiet         print nothing but errors
  -h, --help          show this help
  --version           show the version

An odd frame width or height is padded by one pixel (a copy of the last column or row), since
4:2:0 video needs even sizes. OUTPUT appears only when it is complete: it is written under a
temporary name beside it and renamed at the end, so an interrupted or failed run leaves none.
Progress goes to standard error: a bar on a terminal, a line every few seconds otherwise.

Exit codes:
  0    done
  1    any other failure (the error line says what)
  2    usage: a bad option, or a target that does not fit the video
  3    INPUT cannot be read
  4    OUTPUT, --tracks or --preview cannot be written, or exists without --force
  5    encoding failed (the ffmpeg program or the audio step reported an error)
  130  interrupted by Ctrl-C (143 for SIGTERM); nothing is left under OUTPUT

The ffmpeg program is looked up beside qx-redact, then in $QX_FFMPEG, then on PATH.
)";
}

std::string version_text() { return "qx-redact " QX_REDACT_VERSION "\n"; }

}  // namespace qx_redact
