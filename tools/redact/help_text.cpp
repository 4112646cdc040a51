/*
 * Supplies the two fixed texts that describe the tool, its usage guide and its version line. Both
 * come from literals settled at compile time; they take no input and read no state, so they can be
 * asked for at any point of a run. The version is a macro that the build has to define, and the
 * preprocessor check stops a build without it with a clear message instead of a syntax error
 * further down.
 */
#include "options.h"

#ifndef QX_REDACT_VERSION
#error "QX_REDACT_VERSION is set by the build"
#endif

namespace qx_redact {

// The text restates behaviour that lives in other files, and nothing ties the two together at
// compile time, so a change there needs a matching change here. The temporary folder it names is
// chosen by temporary_folder(), and the failures run_frame_pipeline() reports for reading,
// encoding and interruption are among the exit codes it lists. Its own example shows the target
// syntax: 2:300,40,32,32@50 is ID 2, a box of 32 by 32 pixels with its corner at 300,40, in frame
// 50, while 10,20,64,64 leaves out both ID and frame and takes the defaults.
std::string help_text() {
    // The raw literal keeps line breaks, quotes and spaces as typed, so the columns are aligned by
    // hand, and indenting the text to match the code would show in the output. It begins right
    // after the opening parenthesis, so no blank line comes first, and it ends with a line break.
    // A closing parenthesis directly followed by a double quote ends the literal, so that pair
    // must not occur in the text; the quoted target example is fine because its quote comes before
    // the parenthesis. Nothing is substituted, so the defaults and limits are plain typed numbers.
    return R"(Usage: qx-redact INPUT -o OUTPUT --target [ID:]X,Y,W,H[@FRAME] [--target ...] [options]
       qx-redact --batch MANIFEST.csv [--row N | --check] [options]
       qx-redact --pick INPUT [--frame N] [-o OUTPUT [options]]

Follows each target through the video INPUT and covers it (a mosaic unless --style says
otherwise), writing OUTPUT as H.264 video with the frames of INPUT at their own presentation
times (a variable frame rate stays variable), its rotation tag, colour tags, chroma layout and bit
depth (up to the 10 bits x264 writes), and every other stream of INPUT (audio, subtitles, further
video, data) copied as it is (audio that OUTPUT's container cannot hold is encoded as AAC).
The summary names what OUTPUT's container could not hold. Targets are given as the picture is
shown: in a video stored turned (a phone's rotation tag), in the upright picture.

Every target is followed forward from each of its anchors and backward from the next one (and
from its first anchor back to the first frame), the two joined where they agree. For that a first
pass reads the frames up to the last anchor once and keeps copies at tracking size in an unnamed
temporary file (in $TMPDIR, else /var/tmp; frames larger than 1280x720 are shrunk for it). The
second pass writes OUTPUT, following each target past its last anchor on the way.

Targets:
  --target [ID:]X,Y,W,H[@FRAME]
                   an anchor: the object's rectangle (pixels from the top-left corner) in frame
                   FRAME (counted from 0; default: the first frame worked on). Give the same ID at
                   several frames to anchor one target more than once (a walking person seen at
                   frames 0, 200 and 450); a --target without ID is a target of its own, also
                   when it overlaps another one.
  --boxes FILE.csv boxes for some frames, in the --tracks format (a header naming the columns;
                   frame, target, x, y, w and h are needed). Each row is an anchor of its target
                   number; the frames between are tracked. Rows whose result is uncertain or lost
                   are skipped, so a tracks file can come back with its doubtful rows mended.
                   A --target for the same target and frame wins over the file.

Many files:
  --batch FILE.csv    one run per row of FILE.csv, one after another, with the options given
                      here for every row. Its header names the columns input,output,targets;
                      targets holds --target arguments separated by spaces or ';' (quote a field
                      holding commas: "10,20,64,64;2:300,40,32,32@50"). Relative paths are taken
                      from the manifest's folder. Every row is checked before the first is run;
                      each run then prints its summary, and the batch one line per row and a total.
  --row N             run row N only (counted from 1 after the header), with the exit code of
                      that run: one job of GNU Parallel or of a Slurm job array per row
  --check             check every row, print the number of rows and run none

Picking targets with the mouse:
  --pick           open a window on INPUT (shrunk to fit the screen; boxes are still in the
                   video's pixels) and drag a box around each target with the left button.
                   Right/Left step one frame, PageDown/PageUp ten, Home/End go to the first or
                   last frame; a box is an anchor in the frame it was drawn on. Pressing a digit
                   N makes the next box another anchor of target N instead of a new target.
                   Backspace removes the last box, Enter accepts, Escape or closing the window
                   cancels (exit code 9, nothing printed). On Enter the boxes are printed as one
                   line of --target arguments to paste into a command; with -o the run starts
                   with them (and any --target given). Needs a display (DISPLAY or
                   WAYLAND_DISPLAY); without one it stops with exit code 2.
  --frame N        the frame the --pick window opens on (counted from 0; default 0)

Options:
  -o, --output FILE   the redacted video; its extension picks the container (.mp4, .mkv, .mov)
  --style STYLE       how targets are covered: mosaic (default), blur (a strong blur of the
                      box) or box (a solid box of --color)
  --color COLOR       the colour of --style box: #RRGGBB, black (default), white or gray
  --block N           mosaic block size in pixels (default: from the frame size, 8 or more, but
                      at most a quarter of the cover's shorter side, so that even a small
                      target is cut into several blocks each way)
  --from F, --to T    work on frames F to T only (inclusive); the others are written uncovered.
                      Both must be frames of INPUT (counted from 0)
  --crf N             x264 quality, 0 (lossless) to 51 (default 18)
  --preset NAME       x264 speed preset, ultrafast ... veryslow (default medium)
  --tracks FILE       write a CSV line per frame and target:
                      frame,target,x,y,w,h,result,confidence,cover_x,cover_y,cover_w,cover_h
                      x,y,w,h is the target's box (in the upright picture, as --target);
                      cover_* the rectangle the cover hides (all 0
                      outside --from/--to). result: anchored (a box given), tracked (found, and
                      where both directions saw it they agree), uncertain (a weak match, or the
                      directions disagree: covered over every candidate box, widened by the
                      motion seen) or lost (not seen: covered where its motion may have taken it).
                      confidence: how sure the row is, 0 to 1: the tracker's own, but no more
                      than the boxes of the two directions overlap (intersection over union)
                      where both saw the target, nor than the box lies on the path its motion
                      predicts where that was in doubt; at most 0.5 when uncertain, 0 when lost
  --preview FILE.png  write a contact sheet of 12 evenly spaced frames with the covers drawn,
                      as PNG or JPEG (.png, .jpg or .jpeg; other names are refused)
  --no-audio          leave the audio streams out
  --fail-secure       cover the whole frame while a target is lost, until it is found again;
                      the summary names the frames that need another anchor, and the run ends
                      with 0
  --force             replace OUTPUT (and --tracks/--preview files) when they exist
  -q, --quiet         print nothing but errors and the line on uncertain or lost frames
  -h, --help          show this help
  --version           show the version

The cover reaches beyond each box: around a box given, a tenth of its size (2 to 16 pixels);
around a box the tracker found, 3 pixels and a share of its size on each side, most of it below
a person (a fifth of its height: the box holds on to the body while the legs swing), and the
target's move in a frame ahead of it (the box trails a moving target).
After a target's last anchor it is followed forward only; when the frames before that anchor
showed its motion, a box that falls behind that pace (a tracker left on something standing
while the target walks on, or a target that stops) makes the frames uncertain.
An odd frame width or height is padded by one pixel (a copy of the last column or row), since
x264 needs even sizes. OUTPUT, --tracks and --preview appear only when the run is
complete: they are written under temporary names beside them and renamed together at the end, so
an interrupted or failed run leaves none of them.
Progress goes to standard error for each pass: a bar on a terminal, a line every few seconds
otherwise. When any frame was uncertain or lost, the last line says how many.

Exit codes:
  0    done (with --fail-secure also when frames were uncertain or lost)
  1    any other failure (the error line says what)
  2    usage: a bad option, a target or box that does not fit the video, or an OUTPUT whose
       container cannot hold H.264 video
  3    INPUT cannot be read
  4    OUTPUT, --tracks or --preview cannot be written, exists without --force, or is INPUT
  5    encoding failed (x264 or the container refused the video or a copied stream)
  6    written, but some frames had a target uncertain or lost (without --fail-secure): those
       frames may show it; check them in --tracks and give more anchors
  7    --batch: some rows failed, the others were written (the total names them)
  8    --batch: every row failed
  9    --pick: the window was closed without accepting (Escape); nothing was printed or written
  130  interrupted by Ctrl-C (143 for SIGTERM); nothing is left under OUTPUT
A batch ends with 0 when every row gave 0, with 6 when every row was written and some gave 6,
with 130 when interrupted (the rows before are kept, the row at work leaves nothing). A row that
fails its checks stops the batch before any work, with that row's code (the first one's).

Besides OUTPUT (and --tracks, --preview), a run writes the frame index of INPUT as INPUT.idx
beside it, so that the next run on the same file starts at once (when that folder is not
writable the index is not kept), and its log to ~/.local/state/QX-Orvanix/qx-redact.log
($XDG_STATE_HOME instead of ~/.local/state when set).
)";
}

// Neighbouring literals are joined by the compiler, so the macro must expand to a quoted string:
// defined as "1.2" it gives qx-redact 1.2 and a line break, while a bare 1.2 does not compile. The
// line break is part of the value, as in help_text(), so a caller need not add one.
std::string version_text() { return "qx-redact " QX_REDACT_VERSION "\n"; }

}  // namespace qx_redact
