// Whole runs of the qx-redact program on generated clips whose target path is known.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "redact/child_process.h"
#include "redact/cover_area.h"
#include "redact_run_support.h"

namespace qx_redact_test {
namespace {

namespace fs = std::filesystem;
using qx_redact::expand;
using qx_redact::intersect;
using qx_redact::sample_target_rect;

// Passed to the tool as --block and used again when decoded frames are checked for flat squares,
// so both sides must agree on it.
constexpr int kBlock = 8;
constexpr int kUniformTolerance = 16;  // the codec's noise inside a flat block
// Even the untouched part of a frame is encoded again with loss, so it is compared with the source
// by PSNR, in decibels, and not for equality.
constexpr double kMinPsnr = 30.0;
// The sample target moves at most 4 pixels a frame; the margin of a box widened by that grows by
// one more.
constexpr int kMaxSampleMove = 5;

// Runs build/bin/qx-redact with `args`; its exit status (-1 when it did not start).
int run_redact(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QX_REDACT_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    qx_redact::ChildProcess child;
    std::string error;
    // A failed start is recorded as a test failure, and the -1 matches no exit status the tests
    // ask for.
    if (!child.start(argv, false, &error)) {
        ADD_FAILURE() << error;
        return -1;
    }
    return child.wait().status;
}

SampleClipSpec small_spec() { return SampleClipSpec{}; }  // 320x240, 100 frames, 25 fps, audio

// The path is worked out on the first call and shared by the later tests in the process. The clip
// must lie outside the working directory, since the interrupted-run test fails on whatever it
// finds there.
const std::string& small_clip() {
    static const std::string path = cached_sample(small_spec());
    return path;
}

// Has no target number or frame, so callers can put "3:" before it or "@0" after it. Left bare, it
// anchors target 1 in frame 0, the frame this rectangle is taken from.
std::string first_target(const SampleClipSpec& spec) {
    const Rect r = sample_target_rect(spec, 0);
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

// Where the tool puts the mosaic for a box given as an anchor, or found by the tracker (without
// fail-secure, before the target's move).
Rect cover_of(const Rect& box, const std::string& result, const SampleClipSpec& spec) {
    const Rect cover = result == "anchored" ? qx_redact::with_margin(box) : qx_redact::found_cover(box);
    // Near an edge the margins would stick out of the picture; the covers in the tracks file are
    // clipped in the same way.
    return intersect(cover, {0, 0, spec.width, spec.height});
}

// Pixels outside every tracked box grown by 16: the part of the frame that must stay the source's.
std::vector<bool> outside(const std::vector<Rect>& covers, int w, int h) {
    // One flag per pixel in row order, pixel (x, y) at y * w + x. The cast comes first so that the
    // product is computed as size_t.
    std::vector<bool> mask(static_cast<size_t>(w) * h, true);
    for (const Rect& c : covers) {
        // The 16 pixels leave room for the cover's margins and widening, which change the picture
        // on purpose. Clipping keeps the index below inside the mask.
        const Rect g = intersect(expand(c, 16), {0, 0, w, h});
        for (int y = g.y; y < g.bottom(); ++y)
            for (int x = g.x; x < g.right(); ++x) mask[static_cast<size_t>(y) * w + x] = false;
    }
    return mask;
}

// One run is checked from three sides: the boxes against the known path, the covers against the
// boxes, and the decoded pixels against the source. The mosaic is counted over the known
// rectangle, so a cover that matches a wrong box still fails.
TEST(RedactRun, CoversTheTargetOnEveryFrameAndKeepsTheRest) {
    const SampleClipSpec spec = small_spec();
    ASSERT_EQ(run_redact({small_clip(), "-o", "out.mp4", "--target", first_target(spec), "--block",
                          std::to_string(kBlock), "--preset", "ultrafast", "--tracks", "tracks.csv", "--preview",
                          "sheet.png", "--quiet"}),
              0);
    const ProbeResult in = probe(small_clip()), out = probe("out.mp4");
    EXPECT_EQ(out.frames, spec.frames);
    EXPECT_EQ(out.frames, in.frames);
    EXPECT_EQ(out.rate, in.rate);
    EXPECT_TRUE(out.has_audio);
    EXPECT_EQ(out.width, spec.width);

    const std::vector<TrackRow> rows = read_tracks("tracks.csv");
    // With one target there is one row a frame, in order, which is what lets the loop use the
    // frame number as an index.
    ASSERT_EQ(rows.size(), static_cast<size_t>(spec.frames));
    const auto source = decode_frames(small_clip(), spec.width, spec.height);
    const auto result = decode_frames("out.mp4", spec.width, spec.height);
    ASSERT_EQ(result.size(), source.size());
    for (int n = 0; n < spec.frames; ++n) {
        const TrackRow& row = rows[static_cast<size_t>(n)];
        const Rect truth = sample_target_rect(spec, n);
        EXPECT_EQ(row.frame, n);
        EXPECT_EQ(row.target, 1);
        // A box of the right size that is off sideways by a third of its width still reaches 0.5:
        // two thirds shared, four thirds in the union.
        EXPECT_GE(qx_redact::iou(row.rect, truth), 0.5) << "frame " << n;
        EXPECT_EQ(row.result, n == 0 ? "anchored" : "tracked") << "frame " << n;
        // The box with its margins, widened by at most the target's move in a frame (and a pixel
        // to end on an even one).
        const Rect cover = cover_of(row.rect, row.result, spec);
        // The two checks bound the cover from both sides: a smaller one would show the target's
        // edge, a larger one would hide more than it has to. The outer bound is 5 + 1 = 6 pixels
        // on each side.
        EXPECT_TRUE(contains(row.cover, cover)) << "frame " << n;
        EXPECT_TRUE(contains(expand(cover, kMaxSampleMove + 1), row.cover)) << "frame " << n;
        const long long covered = mosaicked_pixels(result[n], row.cover, kBlock, truth, kUniformTolerance);
        EXPECT_GE(covered, truth.area() * 95 / 100) << "frame " << n << ": " << covered << " of " << truth.area();
        // The mask comes from this frame's box alone, so a mosaic left standing where the target
        // was many frames ago would lower the value.
        EXPECT_GE(psnr(result[n], source[n], outside({row.rect}, spec.width, spec.height)), kMinPsnr) << "frame " << n;
    }

    png_image sheet{};
    // libpng's simplified interface rejects an image whose version field is not set. Beginning the
    // read takes in the header only, which is enough for the size.
    sheet.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&sheet, "sheet.png"));
    // Four full-size frames across and three down with gaps of 6 pixels: 6 + 4 * 326 = 1310 wide
    // and 6 + 3 * 246 = 744 high.
    EXPECT_EQ(sheet.width, 6u + 4 * (320 + 6));
    EXPECT_EQ(sheet.height, 6u + 3 * (240 + 6));
    // The read is never finished, and finishing is what would release libpng's state, so it is
    // released by hand.
    png_image_free(&sheet);
    for (const auto& entry : fs::directory_iterator("."))  // no temporary file is left behind
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// Three stretches are told apart: frames 0 to 9 are tracked but not covered, 10 to 29 are covered,
// and 30 to 39 are neither.
TEST(RedactRun, FramesOutsideTheRangeAreCopiedAndOddSizesPadded) {
    SampleClipSpec spec;
    spec.width = 161;
    spec.height = 121;
    spec.frames = 40;
    spec.target_width = 34;  // with its margins a cover of 40 x 32: whole blocks of 8
    spec.target_height = 28;
    spec.audio = false;
    const std::string clip = cached_sample(spec);
    // Both ends belong to the range, so 20 of the 40 frames are covered.
    const int from = 10, to = 29;
    ASSERT_EQ(run_redact({clip, "-o", "out.mkv", "--target", first_target(spec) + "@0", "--block",
                          std::to_string(kBlock), "--from", std::to_string(from), "--to", std::to_string(to),
                          "--preset", "ultrafast", "--no-audio", "--tracks", "t.csv", "--quiet"}),
              0);
    const ProbeResult out = probe("out.mkv");
    EXPECT_EQ(out.width, 162);
    EXPECT_EQ(out.height, 122);
    EXPECT_EQ(out.frames, spec.frames);
    EXPECT_FALSE(out.has_audio);

    const auto source = decode_frames(clip, spec.width, spec.height);
    auto padded = decode_frames("out.mkv", 162, 122);
    ASSERT_EQ(padded.size(), source.size());
    const std::vector<TrackRow> rows = read_tracks("t.csv");
    // Rows start at the anchor in frame 0, not at --from, and end at --to, which makes 30 of them.
    ASSERT_EQ(rows.size(), static_cast<size_t>(to + 1));
    const std::vector<bool> everywhere(static_cast<size_t>(spec.width) * spec.height, true);
    for (int n = 0; n < spec.frames; ++n) {
        // The output is one column and one row larger than the source. Copying each row at the
        // shorter length drops the column, and stopping at spec.height drops the row, so both
        // images have the same shape for the comparison.
        BgrImage visible(spec.width, spec.height);
        for (int y = 0; y < spec.height; ++y)
            std::copy_n(padded[n].row(y), visible.stride(), visible.row(y));
        const Rect truth = sample_target_rect(spec, n);
        if (n < from || n > to) {
            EXPECT_GE(psnr(visible, source[n], everywhere), kMinPsnr) << "frame " << n << " was changed";
            // Frames after `to` have no row, so only the earlier ones may be looked up here.
            if (n < from) {  // tracked from the anchor in frame 0 on, but not covered
                EXPECT_TRUE(rows[static_cast<size_t>(n)].cover.empty()) << "frame " << n;
            }
        } else {
            const TrackRow& row = rows[static_cast<size_t>(n)];  // tracked from frame 0 on
            ASSERT_EQ(row.frame, n);
            // The product is taken before the division: 34 * 28 = 952 pixels, times 95, over 100,
            // gives 904. Dividing 95 by 100 first would give 0 and let everything pass.
            EXPECT_GE(mosaicked_pixels(visible, row.cover, kBlock, truth, kUniformTolerance), truth.area() * 95 / 100)
                << "frame " << n;
        }
    }
}

// A clip whose target is out of sight for a while (something passes in front of it).
SampleClipSpec hidden_spec() {
    SampleClipSpec spec;
    spec.audio = false;
    // Both ends are hidden, 13 frames in all, with visible frames before and after them.
    spec.hidden_first = 40;
    spec.hidden_last = 52;
    return spec;
}

// Besides --target values, this also writes the last four columns of a boxes file.
std::string rect_arg(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

struct RunOutput {
    int status;
    std::string err;
};

// Runs the program with its standard error in a file (the child inherits ours, pointed there while
// it starts).
RunOutput run_capturing(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QX_REDACT_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    // Keeps our own standard error reachable, to be put back once the child has started.
    const int saved = ::dup(2);
    // O_CLOEXEC closes this descriptor in the child, but the copy that dup2 makes at 2 does not
    // carry the flag, so the child still inherits its standard error. Truncating drops the text of
    // an earlier run.
    const int file = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(file, 2);
    ::close(file);
    qx_redact::ChildProcess child;
    std::string error;
    const bool started = child.start(argv, false, &error);
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_TRUE(started) << error;
    // The wait must come before the read: until the child has ended, the file may hold only part
    // of its text.
    const int status = started ? child.wait().status : -1;
    std::ifstream in("err.txt");
    std::stringstream text;
    text << in.rdbuf();
    fs::remove("err.txt");
    return {status, text.str()};
}

std::string last_line(const std::string& text) {
    // Trailing newlines are skipped first: for "a\nb\n\n" the end is 2, the newline before it is
    // at 1, and the result is "b". Text that is empty or only newlines gives "", and a single line
    // starts at 0.
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const size_t newline = text.rfind('\n', end);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end - start + 1);
}

// The same clip and target run twice. Without --fail-secure a lost target gives status 6, though
// the video is still written; with it those frames are covered whole and the status is 0.
TEST(RedactRun, LostFramesAreReportedAndExitSixOrCoveredWholeWithFailSecure) {
    const SampleClipSpec spec = hidden_spec();
    const std::string clip = cached_sample(spec);
    const std::string target = rect_arg(sample_target_rect(spec, 0));
    const RunOutput plain = run_capturing({clip, "-o", "plain.mp4", "--target", target, "--block",
                                           std::to_string(kBlock), "--preset", "ultrafast", "--tracks", "plain.csv"});
    EXPECT_EQ(plain.status, 6) << plain.err;
    EXPECT_NE(last_line(plain.err).find("frames had a target lost"), std::string::npos) << plain.err;
    // Frame 40 is spec.hidden_first: the hint has to name the place where the gap begins.
    EXPECT_NE(plain.err.find("another --target 1:X,Y,W,H@FRAME would settle frames 40"), std::string::npos)
        << plain.err;
    EXPECT_TRUE(fs::exists("plain.mp4"));

    const RunOutput secure = run_capturing({clip, "-o", "secure.mp4", "--target", target, "--block",
                                            std::to_string(kBlock), "--preset", "ultrafast", "--fail-secure",
                                            "--tracks", "secure.csv", "--quiet"});
    EXPECT_EQ(secure.status, 0) << secure.err;
    EXPECT_NE(last_line(secure.err).find("covered whole"), std::string::npos) << secure.err;
    const std::vector<TrackRow> rows = read_tracks("secure.csv");
    ASSERT_EQ(rows.size(), static_cast<size_t>(spec.frames));
    const auto result = decode_frames("secure.mp4", spec.width, spec.height);
    ASSERT_EQ(result.size(), rows.size());
    const Rect whole{0, 0, spec.width, spec.height};
    int lost = 0;
    for (const TrackRow& row : rows) {
        const BgrImage& frame = result[static_cast<size_t>(row.frame)];
        const bool hidden = row.frame >= spec.hidden_first && row.frame <= spec.hidden_last;
        // A hidden frame may carry a doubtful result other than "lost"; it just must not claim
        // that the target was found.
        if (hidden) {
            EXPECT_NE(row.result, "tracked") << "frame " << row.frame;
        }
        // The row's own result picks the check. A lost frame needs 72960 of its 76800 pixels in
        // the mosaic, a visible one needs only the known rectangle covered. A hidden frame that is
        // not lost has no target in sight to check.
        if (row.result == "lost") {
            ++lost;
            EXPECT_EQ(row.cover, whole) << "frame " << row.frame;
            EXPECT_GE(mosaicked_pixels(frame, whole, kBlock, whole, kUniformTolerance), whole.area() * 95 / 100)
                << "frame " << row.frame;
        } else if (!hidden) {
            const Rect truth = sample_target_rect(spec, row.frame);
            EXPECT_GE(mosaicked_pixels(frame, row.cover, kBlock, truth, kUniformTolerance), truth.area() * 95 / 100)
                << "frame " << row.frame << " (" << row.result << ")";
        }
    }
    // Without a lost row the whole-frame checks above would not have run, and the test would pass
    // for nothing.
    EXPECT_GT(lost, 0);
}

TEST(RedactRun, ASecondAnchorAfterTheGapTracksTheTargetBackToIt) {
    const SampleClipSpec spec = hidden_spec();
    // Frame 99, the last one. The stretch after the gap can then be reached backward from here,
    // without the target having to be found again across the gap.
    const int late = spec.frames - 1;
    // The same "5:" on both makes them two anchors of one target, so the file still has one row a
    // frame.
    const RunOutput run = run_capturing({cached_sample(spec), "-o", "out.mp4", "--target",
                                         "5:" + rect_arg(sample_target_rect(spec, 0)) + "@0", "--target",
                                         "5:" + rect_arg(sample_target_rect(spec, late)) + "@" + std::to_string(late),
                                         "--preset", "ultrafast", "--tracks", "t.csv", "--quiet"});
    EXPECT_EQ(run.status, 6) << run.err;  // the frames out of sight stay doubtful
    const std::vector<TrackRow> rows = read_tracks("t.csv");
    ASSERT_EQ(rows.size(), static_cast<size_t>(spec.frames));
    for (const TrackRow& row : rows) {
        EXPECT_EQ(row.target, 5);
        if (row.frame >= spec.hidden_first && row.frame <= spec.hidden_last) continue;
        EXPECT_TRUE(row.result == "tracked" || row.result == "anchored") << "frame " << row.frame << ": " << row.result;
        EXPECT_GE(qx_redact::iou(row.rect, sample_target_rect(spec, row.frame)), 0.5) << "frame " << row.frame;
    }
}

// Three runs are chained: the first tracks from one box, the second from every fifth box of that
// result, the third from all of them. Target number 3 has to survive the way through the files.
TEST(RedactRun, BoxesOfATracksFileComeBackAsAnchorsAndGiveTheSameCovers) {
    const SampleClipSpec spec = small_spec();
    ASSERT_EQ(run_redact({small_clip(), "-o", "first.mp4", "--target", "3:" + first_target(spec), "--preset",
                          "ultrafast", "--no-audio", "--tracks", "first.csv", "--quiet"}),
              0);
    // The user keeps every fifth box and lets the tool track the rest.
    const std::vector<TrackRow> first = read_tracks("first.csv");
    ASSERT_EQ(first.size(), static_cast<size_t>(spec.frames));
    {
        // The inner scope closes the stream, so the rows are written out before the next run opens
        // the file. Frames 0, 5 and so on up to 95 give 20 boxes, with only the six columns a box
        // needs.
        std::ofstream mended("mended.csv");
        mended << "frame,target,x,y,w,h\n";
        for (const TrackRow& r : first)
            if (r.frame % 5 == 0) mended << r.frame << ",3," << rect_arg(r.rect) << "\n";
    }
    ASSERT_EQ(run_redact({small_clip(), "-o", "second.mp4", "--boxes", "mended.csv", "--preset", "ultrafast",
                          "--no-audio", "--tracks", "second.csv", "--quiet"}),
              0);
    const std::vector<TrackRow> second = read_tracks("second.csv");
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second[i].target, 3);
        EXPECT_EQ(second[i].result, first[i].frame % 5 == 0 ? "anchored" : "tracked") << "frame " << i;
        // A given box comes back unchanged. The frames between may settle slightly differently
        // with nearer anchors, so they only have to overlap by 0.8.
        if (first[i].frame % 5 == 0) {
            EXPECT_EQ(second[i].rect, first[i].rect) << "frame " << i;
        }
        EXPECT_GE(qx_redact::iou(second[i].rect, first[i].rect), 0.8) << "frame " << i;
    }
    // A whole tracks file given back: every box is an anchor, covered with its margins; the first
    // run's covers also took in the target's move in a frame.
    ASSERT_EQ(run_redact({small_clip(), "-o", "third.mp4", "--boxes", "first.csv", "--preset", "ultrafast",
                          "--no-audio", "--tracks", "third.csv", "--quiet"}),
              0);
    const std::vector<TrackRow> third = read_tracks("third.csv");
    ASSERT_EQ(third.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(third[i].result, "anchored");
        EXPECT_EQ(third[i].rect, first[i].rect) << "frame " << i;
        EXPECT_EQ(third[i].cover, cover_of(first[i].rect, "anchored", spec)) << "frame " << i;
        EXPECT_TRUE(contains(first[i].cover, third[i].cover)) << "frame " << i;
    }
}

TEST(RedactRun, ATracksPathThatIsAFolderLeavesNothingBehind) {
    fs::create_directory("tracks");
    // The second pass works in the same folder, so it relies on the first having written nothing.
    // --force must not change the outcome: a folder is not replaced.
    for (const bool force : {false, true}) {
        std::vector<std::string> args = {small_clip(), "-o", "out.mp4", "--target", first_target(small_spec()),
                                          "--preset", "ultrafast", "--tracks", "tracks", "--preview", "sheet.png",
                                          "--quiet"};
        if (force) args.push_back("--force");
        const RunOutput run = run_capturing(args);
        EXPECT_EQ(run.status, 4) << run.err;
        EXPECT_NE(run.err.find("tracks: is a folder"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists("out.mp4"));
        EXPECT_FALSE(fs::exists("sheet.png"));
        // An entry here would mean that the tracks had been moved into the folder instead of being
        // refused.
        EXPECT_TRUE(fs::is_empty("tracks"));
        for (const auto& entry : fs::directory_iterator("."))
            EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
    }
}

TEST(RedactRun, ArgumentErrorsGiveTheirExitCodes) {
    const std::string target = first_target(small_spec());
    // These temporary streams close at the end of their statements, before the first run. The box
    // in outside.csv reaches x = 350 and y = 250, beyond the 320 x 240 frame.
    std::ofstream("exists.mp4") << "keep me";
    std::ofstream("notes.txt") << "not a video";
    std::ofstream("outside.csv") << "frame,target,x,y,w,h\n3,1,300,200,50,50\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
    };
    // Status 2 stands for arguments that are wrong in themselves or do not fit the clip, 3 for an
    // unusable input and 4 for an output that cannot be written. The clip's frames are 0 to 99, so
    // 100 is the first number past its end.
    const std::vector<Case> cases = {
        {"help", {"--help"}, 0},
        {"nothing", {}, 2},
        {"bad target", {small_clip(), "-o", "o.mp4", "--target", "1,2,3"}, 2},
        {"target outside the frame", {small_clip(), "-o", "o.mp4", "--target", "300,200,50,50"}, 2},
        {"target after the last frame", {small_clip(), "-o", "o.mp4", "--target", target + "@100"}, 2},
        {"--from after the last frame", {small_clip(), "-o", "o.mp4", "--target", target, "--from", "100"}, 2},
        {"--to after the last frame", {small_clip(), "-o", "o.mp4", "--target", target, "--to", "100"}, 2},
        {"one target, two boxes in a frame", {small_clip(), "-o", "o.mp4", "--target", "2:" + target + "@5",
                                               "--target", "2:1,1,8,8@5"}, 2},
        {"boxes file missing", {small_clip(), "-o", "o.mp4", "--boxes", "none.csv"}, 2},
        {"box outside the frame", {small_clip(), "-o", "o.mp4", "--boxes", "outside.csv"}, 2},
        {"no extension", {small_clip(), "-o", "output", "--target", target}, 2},
        {"preview of another kind", {small_clip(), "-o", "o.mp4", "--target", target, "--preview", "sheet.gif"}, 2},
        {"tracks named like the output", {small_clip(), "-o", "o.mp4", "--target", target, "--tracks", "./o.mp4"}, 2},
        {"missing input", {"no-such.mp4", "-o", "o.mp4", "--target", target}, 3},
        {"input not a video", {"notes.txt", "-o", "o.mp4", "--target", target}, 3},
        {"output folder missing", {small_clip(), "-o", "missing/o.mp4", "--target", target}, 4},
        {"output exists", {small_clip(), "-o", "exists.mp4", "--target", target}, 4},
        {"container without video", {small_clip(), "-o", "o.wav", "--target", target, "--quiet"}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(run_redact(c.args), c.code) << c.name;
    // The "output exists" case ran without --force, so the old content has to be intact.
    std::ifstream kept("exists.mp4");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
    EXPECT_FALSE(fs::exists("o.mp4"));
    EXPECT_FALSE(fs::exists("o.wav"));
}

TEST(RedactRun, ThePreviewIsWrittenInTheFormatItsNameSays) {
    const struct {
        const char* name;
        std::string magic;
    } cases[] = {
        {"sheet.png", "\x89PNG"},
        {"sheet.JPG", "\xFF\xD8\xFF"},
        {"sheet.jpeg", "\xFF\xD8\xFF"},
    };
    for (const auto& c : cases) {
        // Each pass builds its own output name from the preview's; a name used twice would end in
        // status 4.
        ASSERT_EQ(run_redact({small_clip(), "-o", std::string(c.name) + ".mp4", "--target", first_target(small_spec()),
                              "--preset", "ultrafast", "--preview", c.name, "--quiet"}),
                  0)
            << c.name;
        std::ifstream in(c.name, std::ios::binary);
        // In a file shorter than the signature the zeros stay in place and the comparison fails.
        std::string head(c.magic.size(), '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, c.magic) << c.name;
        const ProbeResult p = probe(c.name);
        EXPECT_EQ(p.width, 6 + 4 * (320 + 6)) << c.name;
        EXPECT_EQ(p.height, 6 + 3 * (240 + 6)) << c.name;
    }
}

TEST(RedactRun, InterruptedRunLeavesNoOutput) {
    qx_redact::ChildProcess child;
    std::string error;
    // The slow preset keeps the run busy long enough to be caught in the middle of its work.
    ASSERT_TRUE(child.start({QX_REDACT_PROGRAM, small_clip(), "-o", "out.mp4", "--target", first_target(small_spec()),
                             "--preset", "placebo", "--quiet"},
                            false, &error))
        << error;
    // Wait until the run is writing (its temporary file exists), then press Ctrl-C.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < deadline) {
        // A leading dot marks the tool's temporary file. The flag is or-ed, so entries listed
        // after it cannot clear it again.
        for (const auto& entry : fs::directory_iterator("."))
            writing = writing || entry.path().filename().string().front() == '.';
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(writing);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the encoder's child start
    // Had the run already ended, the signal would prove nothing about cleaning up.
    ASSERT_TRUE(child.running());
    ASSERT_EQ(child.signal_child(SIGINT), 0);
    const qx_redact::ChildExit e = child.wait();
    // SIGINT is 2, so this is 130, the shell's usual status for a program ended by Ctrl-C.
    EXPECT_EQ(e.status, 128 + SIGINT);
    EXPECT_FALSE(fs::exists("out.mp4"));
    // Here every entry counts, not just names with a dot, so the test needs an empty working
    // directory to start in.
    for (const auto& entry : fs::directory_iterator(".")) ADD_FAILURE() << "left behind: " << entry.path();
}

}  // namespace
}  // namespace qx_redact_test
