// Whole runs of qx-redact on inputs with more than one plain video stream: what the output keeps
// of them (frame times, rotation, colour tags and depth, the other streams), and that the input
// itself is never the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "redact/child_process.h"
#include "redact/cover_area.h"
#include "redact_run_support.h"

namespace qx_redact_test {
namespace {

namespace fs = std::filesystem;
using qx_redact::sample_target_rect;

// Passed to the tool as --block and again to mosaicked_pixels, which lays the same grid over the
// decoded output. Both must use one value, or the blocks judged would straddle those drawn.
constexpr int kBlock = 8;
// The largest distance, in 8-bit levels per channel, at which a decoded pixel still counts as part
// of its flat mosaic block.
constexpr int kUniformTolerance = 16;

// Runs the tool to its end and gives its exit status. A program that cannot start gives -1, which
// matches neither the 0 nor the 4 the tests expect, so the caller fails as well. Relative file
// names in the arguments are resolved in the test's working folder.
int run_redact(std::vector<std::string> args) {
    args.insert(args.begin(), QX_REDACT_PROGRAM);
    qx_redact::ChildProcess child;
    std::string error;
    if (!child.start(args, false, &error)) {
        ADD_FAILURE() << error;
        return -1;
    }
    return child.wait().status;
}

// Writes the rectangle in the x,y,w,h order that the tests hand to --target, so {10,20,30,40}
// becomes "10,20,30,40".
std::string rect_text(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

const SampleClipSpec& spec() {
    static const SampleClipSpec s{};  // 320x240, 100 frames at 25 fps, a tone
    return s;
}

// The path is worked out once per process and then shared by the tests. They may only read the
// clip; a test that needs a changed input writes its own file first.
const std::string& clip() {
    static const std::string path = cached_sample(spec());
    return path;
}

// Decodes the first video stream and returns one time in seconds per frame. std::stod throws on
// text that is not a number, so a frame without a time ends the test instead of being skipped.
std::vector<double> frame_times(const std::string& path) {
    std::vector<double> times;
    for (const std::string& line :
         ffprobe_lines(path, {"-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of", "csv=p=0"}))
        times.push_back(std::stod(line));
    return times;
}

TEST(RedactKeep, VariableFrameTimesComeThroughWithinAMillisecond) {
    // Frames 0-39 at 25 fps, 40-69 at 10 fps, the rest at 50 fps. A transport stream starts at
    // 1.4 s: its output starts at 0, as a transcode by the ffmpeg program does.
    for (const char* name : {"vfr.mp4", "vfr.ts"}) {
        // The pieces join without a jump back: frame 39 falls at 1.56 s and frame 40 at 1.6 s,
        // frame 69 at 4.5 s and frame 70 at 4.6 s, and frame 99 ends at 5.18 s. The passthrough
        // mode stops ffmpeg from repeating or dropping frames to even the rate out. The inner
        // quotes keep the commas of the expression from splitting the filter.
        ASSERT_TRUE(run_ffmpeg({"-i", clip(), "-vf",
                                "setpts='if(lt(N,40),N*0.04,if(lt(N,70),1.6+(N-40)*0.1,4.6+(N-70)*0.02))/TB'",
                                "-fps_mode", "passthrough", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                                "copy", name}));
        const std::string out = std::string("out-") + name + ".mp4";
        ASSERT_EQ(run_redact({name, "-o", out, "--target", rect_text(sample_target_rect(spec(), 0)), "--preset",
                              "ultrafast", "--quiet"}),
                  0)
            << name;
        const auto start = ffprobe_lines(name, {"-show_entries", "format=start_time", "-of", "csv=p=0"});
        ASSERT_EQ(start.size(), 1u) << name;
        // Only a positive start is taken off the input's times; a start of zero or below leaves
        // them as they are.
        const double shift = std::max(0.0, std::stod(start.front()));
        const std::vector<double> in = frame_times(name), written = frame_times(out);
        // The input is checked first: if making it had lost frames, comparing the two lists would
        // prove less than the test claims. Equal sizes also make the indexing below valid.
        ASSERT_EQ(in.size(), static_cast<size_t>(spec().frames)) << name;
        ASSERT_EQ(written.size(), in.size()) << name;
        for (size_t n = 0; n < in.size(); ++n) EXPECT_NEAR(written[n], in[n] - shift, 0.001) << name << " frame " << n;
    }
}

TEST(RedactKeep, ARotatedInputKeepsItsTagAndIsCoveredWhereTheUserSeesTheTarget) {
    // The legacy rotate tag: the stored picture is shown turned a quarter counter-clockwise.
    ASSERT_TRUE(run_ffmpeg({"-i", clip(), "-c", "copy", "-metadata:s:v:0", "rotate=90", "rotated.mp4"}));
    const int w = spec().width, h = spec().height;
    // Maps a rectangle of the stored picture to the turned one: the stored right edge becomes the
    // top. With w = 320, {10,20,30,40} becomes {20,280,40,30}, since 320 - 10 - 30 = 280.
    const auto shown = [&](const Rect& stored) { return Rect{stored.y, w - stored.x - stored.w, stored.h, stored.w}; };
    // The target is given as the viewer sees it, not as the file stores it, and the tracks file is
    // compared in those same coordinates below.
    ASSERT_EQ(run_redact({"rotated.mp4", "-o", "out.mp4", "--target", rect_text(shown(sample_target_rect(spec(), 0))),
                          "--block", std::to_string(kBlock), "--preset", "ultrafast", "--tracks", "tracks.csv",
                          "--quiet"}),
              0);
    // Gives an empty list for a stream without rotation data, because ffprobe_lines drops blank
    // lines.
    const auto rotation = [](const std::string& path) {
        return ffprobe_lines(path, {"-select_streams", "v:0", "-show_entries", "stream_side_data=rotation", "-of",
                                    "csv=p=0"});
    };
    // Without this check two files that both lack the tag would compare equal and the next line
    // would pass for nothing.
    ASSERT_FALSE(rotation("rotated.mp4").empty());
    EXPECT_EQ(rotation("out.mp4"), rotation("rotated.mp4"));
    const ProbeResult p = probe("out.mp4");
    EXPECT_EQ(p.width, w);  // stored as the input is
    EXPECT_EQ(p.height, h);

    // A container without a place for the tag gets the picture upright.
    ASSERT_EQ(run_redact({"rotated.mp4", "-o", "upright.mkv", "--target",
                          rect_text(shown(sample_target_rect(spec(), 0))), "--preset", "ultrafast", "--quiet"}),
              0);
    EXPECT_TRUE(rotation("upright.mkv").empty());
    // With the turn made in the pixels themselves, the sides change places: 320x240 stored becomes
    // 240 wide and 320 high.
    const ProbeResult upright = probe("upright.mkv");
    EXPECT_EQ(upright.width, h);
    EXPECT_EQ(upright.height, w);

    const std::vector<TrackRow> rows = read_tracks("tracks.csv");
    // Height and width are swapped on purpose. A frame takes 230400 bytes either way round, so the
    // wrong order would still give the right number of frames, but with scrambled rows.
    const auto frames = decode_frames("out.mp4", h, w);  // ffmpeg shows it upright
    ASSERT_EQ(frames.size(), static_cast<size_t>(spec().frames));
    ASSERT_EQ(rows.size(), frames.size());
    // Every ninth frame from 0 to 99 is judged, 12 in all. Row n of the tracks file is taken as
    // frame n, which the equal sizes checked above support.
    for (int n = 0; n < spec().frames; n += 9) {
        const Rect truth = shown(sample_target_rect(spec(), n));
        EXPECT_GE(qx_redact::iou(rows[static_cast<size_t>(n)].rect, truth), 0.5) << "frame " << n;
        // Counts the pixels of the true target that lie in flat blocks of the reported cover, so
        // both a cover in the wrong place and one that was reported but not drawn bring the number
        // down.
        const long long covered =
            mosaicked_pixels(frames[static_cast<size_t>(n)], rows[static_cast<size_t>(n)].cover, kBlock, truth,
                             kUniformTolerance);
        // Multiplying before dividing keeps the integer arithmetic exact enough: a target of 1000
        // pixels needs 950 covered.
        EXPECT_GE(covered, truth.area() * 95 / 100) << "frame " << n;
    }
}

TEST(RedactKeep, ColourTagsAndBitDepthAreKept) {
    const struct {
        const char* name;
        std::vector<std::string> encode;
        std::string expected;  // pix_fmt,color_range,color_space,color_transfer,color_primaries
    } cases[] = {
        {"bt709.mp4",
         {"-pix_fmt", "yuv420p", "-color_range", "tv", "-colorspace", "bt709", "-color_trc", "bt709",
          "-color_primaries", "bt709"},
         "yuv420p,tv,bt709,bt709,bt709"},
        {"deep.mkv",
         {"-pix_fmt", "yuv420p10le", "-color_range", "tv", "-colorspace", "bt2020nc", "-color_trc", "smpte2084",
          "-color_primaries", "bt2020"},
         "yuv420p10le,tv,bt2020nc,smpte2084,bt2020"},
        {"full.mp4",
         {"-pix_fmt", "yuv422p", "-color_range", "pc", "-colorspace", "bt709", "-color_trc", "bt709",
          "-color_primaries", "bt709"},
         "yuvj422p,pc,bt709,bt709,bt709"},  // the decoder names full-range 4:2:2 yuvj
    };
    // A file without a video stream gives an empty string, which equals none of the expected
    // values and so fails the comparison.
    const auto tags = [](const std::string& path) {
        const auto lines = ffprobe_lines(path, {"-select_streams", "v:0", "-show_entries",
                                                "stream=pix_fmt,color_range,color_space,color_transfer,color_primaries",
                                                "-of", "csv=p=0"});
        return lines.empty() ? std::string() : lines.front();
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-i", clip(), "-c:v", "libx264", "-preset", "ultrafast"};
        args.insert(args.end(), c.encode.begin(), c.encode.end());
        args.insert(args.end(), {"-c:a", "copy", c.name});
        ASSERT_TRUE(run_ffmpeg(args)) << c.name;
        // Shows that ffmpeg really wrote the tags into the input, so that a mismatch in the output
        // can be put down to the tool.
        ASSERT_EQ(tags(c.name), c.expected) << "the input made for " << c.name;
        const std::string out = std::string("out-") + c.name;
        ASSERT_EQ(run_redact({c.name, "-o", out, "--target", rect_text(sample_target_rect(spec(), 0)), "--preset",
                              "ultrafast", "--quiet"}),
                  0)
            << c.name;
        EXPECT_EQ(tags(out), c.expected) << c.name;
        // The picture is converted back with the input's own matrix and range: no colour shift.
        const auto source = decode_frames(c.name, spec().width, spec().height);
        // Both files are decoded to 8-bit BGR, the 10-bit case too, so this comparison looks for a
        // shift of colour and not for the lowest bits.
        const auto result = decode_frames(out, spec().width, spec().height);
        ASSERT_EQ(result.size(), source.size()) << c.name;
        // Only the bottom right 40 x 40 pixels (x 280 to 319, y 200 to 239) are compared. The
        // check relies on the cover staying out of that corner in frame 10.
        std::vector<bool> corner(static_cast<size_t>(spec().width) * spec().height, false);
        for (int y = spec().height - 40; y < spec().height; ++y)
            for (int x = spec().width - 40; x < spec().width; ++x) corner[static_cast<size_t>(y) * spec().width + x] = true;
        // 30 dB stands for a mean squared error of about 65, or roughly 8 levels per channel;
        // decoding with the wrong matrix or range would move flat colours, not just add coding
        // noise.
        EXPECT_GE(psnr(result[10], source[10], corner), 30.0) << c.name;
    }
}

TEST(RedactKeep, EveryOtherStreamIsCopied) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before ffmpeg opens it.
    std::ofstream("subs.srt") << "1\n00:00:00,500 --> 00:00:02,000\nhello\n\n2\n00:00:02,500 --> 00:00:03,500\nbye\n";
    // The order of the -map options fixes the order of the streams: video, the clip's own audio,
    // the second tone as FLAC, then the subtitles. The language tag sits on the second audio
    // stream alone, so mixing up the two would show.
    ASSERT_TRUE(run_ffmpeg({"-i", clip(), "-f", "lavfi", "-i", "sine=frequency=880:duration=4", "-i", "subs.srt",
                            "-map", "0:v", "-map", "0:a", "-map", "1:a", "-map", "2:s", "-c:v", "copy", "-c:a:0",
                            "copy", "-c:a:1", "flac", "-c:s", "srt", "-metadata:s:a:1", "language=fra", "multi.mkv"}));
    ASSERT_EQ(run_redact({"multi.mkv", "-o", "out.mkv", "--target", rect_text(sample_target_rect(spec(), 0)),
                          "--preset", "ultrafast", "--quiet"}),
              0);
    // Yields one line per stream with type, codec, packet count and language, so a stream that is
    // cut short differs as much as one that is missing.
    const auto streams = [](const std::string& path) {
        return ffprobe_lines(path, {"-count_packets", "-show_entries",
                                    "stream=codec_type,codec_name,nb_read_packets:stream_tags=language", "-of",
                                    "csv=p=0"});
    };
    const std::vector<std::string> in = streams("multi.mkv"), out = streams("out.mkv");
    ASSERT_EQ(in.size(), 4u);
    // Whole lists are compared, so a changed stream order fails too. The video line takes part as
    // well: its codec name and packet count must match those of the input.
    EXPECT_EQ(out, in);
}

TEST(RedactKeep, AudioTheContainerCannotHoldIsEncodedAsAacInStep) {
    ASSERT_TRUE(run_ffmpeg({"-i", clip(), "-c:v", "copy", "-c:a", "pcm_s16le", "pcm.mov"}));
    ASSERT_EQ(run_redact({"pcm.mov", "-o", "out.mp4", "--target", rect_text(sample_target_rect(spec(), 0)),
                          "--preset", "ultrafast", "--quiet"}),
              0);
    // Selects every audio stream, so the size check also catches a second one. It is an EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    const auto audio = [](const std::string& path) {
        const auto lines = ffprobe_lines(path, {"-select_streams", "a", "-show_entries",
                                                "stream=codec_name,start_time,duration", "-of", "csv=p=0"});
        EXPECT_EQ(lines.size(), 1u) << path;
        return lines.empty() ? std::string() : lines.front();
    };
    const std::string in = audio("pcm.mov"), out = audio("out.mp4");
    // rfind with position 0 tests only for a prefix, here the codec name, which must be right
    // before the numbers after it are parsed.
    ASSERT_EQ(in.rfind("pcm_s16le,", 0), 0u) << in;
    ASSERT_EQ(out.rfind("aac,", 0), 0u) << out;
    double in_start = 0, in_length = 0, out_start = 0, out_length = 0;
    // Both numbers have to be read: a field ffprobe prints as N/A stops sscanf early, the result
    // falls below 2 and the test ends here.
    ASSERT_EQ(std::sscanf(in.c_str(), "pcm_s16le,%lf,%lf", &in_start, &in_length), 2) << in;
    ASSERT_EQ(std::sscanf(out.c_str(), "aac,%lf,%lf", &out_start, &out_length), 2) << out;
    // At 44.1 kHz, 1024 samples last about 23 ms, so the start may be off by one such frame and
    // the length by about two.
    EXPECT_NEAR(out_start, in_start, 0.03);  // AAC works in frames of 1024 samples
    EXPECT_NEAR(out_length, in_length, 0.05);
}

TEST(RedactKeep, EachStyleCoversTheTargetAndLeavesTheRest) {
    // Decoded once and used as the reference for all three styles.
    const auto source = decode_frames(clip(), spec().width, spec().height);
    ASSERT_EQ(source.size(), static_cast<size_t>(spec().frames));
    for (const char* style : {"mosaic", "blur", "box"}) {
        const std::string out = std::string(style) + ".mp4";
        // The video and the tracks file are both named after the style, so no run overwrites the
        // files of another.
        std::vector<std::string> args = {clip(), "-o", out, "--target", rect_text(sample_target_rect(spec(), 0)),
                                         "--style", style, "--block", std::to_string(kBlock), "--tracks",
                                         std::string(style) + ".csv", "--preset", "ultrafast", "--quiet"};
        if (std::string(style) == "box") args.insert(args.end(), {"--color", "#FF2000"});
        ASSERT_EQ(run_redact(args), 0) << style;
        const auto result = decode_frames(out, spec().width, spec().height);
        const std::vector<TrackRow> rows = read_tracks(std::string(style) + ".csv");
        ASSERT_EQ(result.size(), source.size()) << style;
        for (int n = 0; n < spec().frames; n += 11) {
            const BgrImage& img = result[static_cast<size_t>(n)];
            const Rect truth = sample_target_rect(spec(), n);
            const Rect inner = qx_redact::expand(truth, -4);  // off the edge the codec smears
            // The comparison is strict, so it also demands that the source has detail at this
            // place: with 0 on both sides it would fail rather than pass without proof.
            EXPECT_LT(detail(img, inner), detail(source[static_cast<size_t>(n)], inner) / 3) << style << " frame " << n;
            if (std::string(style) == "box") {
                // The middle pixel of the box. Samples are stored blue, green, red, so #FF2000 has
                // to appear as p[2] = 255, p[1] = 32 and p[0] = 0; the margin of 12 leaves room
                // for colour conversion and lossy coding.
                const uint8_t* p = img.row(inner.y + inner.h / 2) + 3 * (inner.x + inner.w / 2);
                EXPECT_NEAR(p[2], 255, 12) << "frame " << n;
                EXPECT_NEAR(p[1], 32, 12) << "frame " << n;
                EXPECT_NEAR(p[0], 0, 12) << "frame " << n;
            }
            // Starts with every pixel selected and then clears those in the cover grown by 16
            // pixels, so coding changes close to the cover do not count against the rest of the
            // picture.
            std::vector<bool> away(static_cast<size_t>(spec().width) * spec().height, true);
            const Rect near = qx_redact::expand(rows[static_cast<size_t>(n)].cover, 16);
            for (int y = 0; y < spec().height; ++y)
                for (int x = 0; x < spec().width; ++x)
                    if (qx_redact::contains(near, {x, y, 1, 1})) away[static_cast<size_t>(y) * spec().width + x] = false;
            EXPECT_GE(psnr(img, source[static_cast<size_t>(n)], away), 30.0) << style << " frame " << n;
        }
    }
}

// The samples of every frame of `path` as the ffmpeg program decodes them, in `pix_fmt`
// (`autorotate`: turned upright by the display matrix).
std::vector<uint8_t> raw_samples(const std::string& path, const std::string& pix_fmt, bool autorotate) {
    // The turned input is decoded both with and without rotation under this same name; the second
    // run simply replaces the first file, because run_ffmpeg passes -y.
    const std::string raw = path + "." + pix_fmt + ".raw";
    std::vector<std::string> args;
    // This is an option of the input, so it must come before -i.
    if (!autorotate) args.push_back("-noautorotate");
    args.insert(args.end(),
                {"-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", pix_fmt, raw});
    EXPECT_TRUE(run_ffmpeg(args)) << path;
    std::ifstream in(raw, std::ios::binary);
    // The bytes come plane after plane, frame after frame, with no header or padding; the test
    // below computes its offsets from that.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Outside the covers, the output holds the decoded input's very samples: lossless x264 shows
// every change the tool made, and a sample of a subsampled plane counts as outside when none of
// the pixels it stands for is covered. For each chroma layout, and for a turned input written
// as stored (with its tag) and upright (without).
TEST(RedactKeep, OutsideTheCoversTheOutputHoldsTheDecodedSamples) {
    // These are the sides of the picture as stored; the shown ones are derived per case.
    const int w = spec().width, h = spec().height;
    const struct {
        const char* name;
        std::vector<std::string> make;  // ffmpeg arguments from the clip to the input
        bool turned;                    // the input is shown turned a quarter counter-clockwise
        const char* pix_fmt;
        int shift_x, shift_y;
        const char* output;
        int to_written;  // quarter turns from the covers (as shown) to the output as decoded
    } cases[] = {
        {"plain.mp4", {"-c", "copy"}, false, "yuv420p", 1, 1, "plain-out.mp4", 0},
        {"422.mkv",
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv422p", "-c:a", "copy"},
         false,
         "yuv422p",
         1,
         0,
         "422-out.mkv",
         0},
        {"444.mkv",
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p", "-c:a", "copy"},
         false,
         "yuv444p",
         0,
         0,
         "444-out.mkv",
         0},
        {"turned.mp4", {"-c", "copy", "-metadata:s:v:0", "rotate=90"}, true, "yuv420p", 1, 1, "turned-out.mp4", 1},
        {"turned.mp4", {"-c", "copy", "-metadata:s:v:0", "rotate=90"}, true, "yuv420p", 1, 1, "turned-out.mkv", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> make = {"-i", clip()};
        make.insert(make.end(), c.make.begin(), c.make.end());
        make.push_back(c.name);
        ASSERT_TRUE(run_ffmpeg(make)) << c.name;
        const int shown_w = c.turned ? h : w, shown_h = c.turned ? w : h;
        // Three quarter turns lead from the stored picture to the shown one and to_written = 1
        // completes the circle back. The sides passed are those of the picture before the turn: w
        // and h here, shown_w and shown_h for the covers below.
        const Rect start = qx_redact::turned(sample_target_rect(spec(), 0), c.turned ? 3 : 0, w, h);
        const std::string tracks = std::string(c.output) + ".csv";
        ASSERT_EQ(run_redact({c.name, "-o", c.output, "--target", rect_text(start), "--crf", "0", "--preset",
                              "ultrafast", "--tracks", tracks, "--quiet"}),
                  0)
            << c.output;
        // Both as the output stores them: turned back to stored when it kept the tag.
        const bool as_stored = c.to_written != 0;
        // Input and output must lie the same way round before samples can be compared by index.
        // The output is read without rotation in each case, so the input is turned upright only
        // when the output was written upright.
        const std::vector<uint8_t> in = raw_samples(c.name, c.pix_fmt, !as_stored);
        const std::vector<uint8_t> out = raw_samples(c.output, c.pix_fmt, false);
        const int pw = as_stored ? w : shown_w, ph = as_stored ? h : shown_h;
        // Negating, shifting and negating again rounds up, as the chroma planes of odd sizes need:
        // 320 gives 160, and 5 would give 3 where a plain shift gives 2.
        const int cw = -((-pw) >> c.shift_x), ch = -((-ph) >> c.shift_y);
        // One full luma plane and two chroma planes. At 320 x 240 that is 76800 + 2 * 19200 =
        // 115200 for 4:2:0, 153600 for 4:2:2 and 230400 for 4:4:4.
        const size_t frame_bytes = static_cast<size_t>(pw) * ph + 2 * static_cast<size_t>(cw) * ch;
        ASSERT_EQ(in.size(), frame_bytes * spec().frames) << c.output;
        ASSERT_EQ(out.size(), in.size()) << c.output;
        const std::vector<TrackRow> rows = read_tracks(tracks);
        ASSERT_EQ(rows.size(), static_cast<size_t>(spec().frames));
        size_t differing = 0, compared = 0;
        for (int n = 0; n < spec().frames; ++n) {
            // The tracks file holds covers as shown; they are turned to the way the output is
            // stored before being compared with sample positions.
            const Rect cover = qx_redact::turned(rows[static_cast<size_t>(n)].cover, c.to_written, shown_w, shown_h);
            size_t offset = frame_bytes * static_cast<size_t>(n);
            for (int p = 0; p < 3; ++p) {
                const int sx = p ? c.shift_x : 0, sy = p ? c.shift_y : 0;
                const int plane_w = p ? cw : pw, plane_h = p ? ch : ph;
                for (int y = 0; y < plane_h; ++y)
                    for (int x = 0; x < plane_w; ++x) {
                        // The block of pixels one sample stands for. In a 4:2:0 chroma plane,
                        // sample 10,5 stands for x 20 to 21 and y 10 to 11; in the luma plane it
                        // is a single pixel.
                        const Rect pixels{x << sx, y << sy, 1 << sx, 1 << sy};
                        if (!qx_redact::intersect(pixels, cover).empty()) continue;
                        const size_t i = offset + static_cast<size_t>(y) * plane_w + x;
                        ++compared;
                        // The counter goes up for each differing sample, but only the first three
                        // of a case are written out, so a large failure stays readable.
                        if (in[i] != out[i] && differing++ < 3)
                            ADD_FAILURE() << c.output << ": frame " << n << " plane " << p << " sample " << x << ","
                                          << y << " is " << int(out[i]) << ", decoded " << int(in[i]);
                    }
                offset += static_cast<size_t>(plane_w) * plane_h;
            }
        }
        EXPECT_EQ(differing, 0u) << c.output;
        // More than half of all samples must really have been compared; a cover over most of the
        // picture would otherwise leave nothing to differ.
        EXPECT_GT(compared, frame_bytes * spec().frames / 2) << c.output;
    }
}

TEST(RedactKeep, TheInputItselfIsNeverTheOutput) {
    // Works on a copy, so that a failure cannot damage the shared clip. copy_file and the link
    // calls throw when the name already exists, so the test needs a folder without leftovers.
    fs::copy_file(clip(), "mine.mp4");
    fs::create_symlink("mine.mp4", "link.mp4");
    // A hard link is the same file under a second name with no link to resolve, so comparing
    // resolved paths would not reveal it.
    fs::create_hard_link("mine.mp4", "hard.mp4");
    const auto size = fs::file_size("mine.mp4");
    const std::string target = rect_text(sample_target_rect(spec(), 0));
    for (const char* output : {"mine.mp4", "link.mp4", "./hard.mp4"}) {
        for (const char* other : {"-o", "--tracks", "--preview"}) {
            // Even with --force the tool has to refuse each of the nine combinations with status
            // 4.
            std::vector<std::string> args = {"mine.mp4", "--target", target, "--force", "--quiet"};
            // For the side files the video goes to the harmless out.mp4, so only the tracks or
            // preview path can be the cause of the refusal.
            if (std::string(other) == "-o") args.insert(args.end(), {"-o", output});
            else args.insert(args.end(), {"-o", "out.mp4", other, output});
            EXPECT_EQ(run_redact(args), 4) << output << " as " << other;
        }
    }
    EXPECT_EQ(fs::file_size("mine.mp4"), size);
    // The link must still be a link, not a regular file put in its place, and the runs that named
    // out.mp4 must have stopped without leaving it behind.
    EXPECT_TRUE(fs::is_symlink("link.mp4"));
    EXPECT_FALSE(fs::exists("out.mp4"));
}

}  // namespace
}  // namespace qx_redact_test
