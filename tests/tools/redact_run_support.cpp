/*
 * Runs ffmpeg and ffprobe as child processes and turns what they write into frames, lines and
 * numbers the tests can compare. The results travel through files in the working folder, named
 * after the input and deleted once read. Decoded frames then go to the measuring functions, which
 * work on 8-bit BGR pixels and expect rectangles that lie inside the picture. Problems are
 * recorded as gtest failures while an empty or default result is returned, so callers still have
 * to check sizes before indexing.
 */
#include "redact_run_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <qx_test/test_env.h>

#include "redact/child_process.h"

namespace qx_redact_test {

namespace fs = std::filesystem;

// A file that exists is used as it is, without a look at its contents, so its name has to tell one
// spec from another. The path is returned even when making the clip failed; the failure is already
// recorded then.
std::string cached_sample(const SampleClipSpec& spec) {
    const std::string path = qx_test::media_dir() + "/" + qx_redact::sample_clip_name(spec);
    if (!fs::exists(path)) {
        std::string error;
        EXPECT_TRUE(qx_redact::make_sample_clip(qx_test::ffmpeg_program(), spec, path, &error)) << error;
    }
    return path;
}

namespace {

// Returns false both when the program cannot start and when it ends badly, but records a failure
// only for the first. Reporting the second is left to the caller.
bool run_tool(const std::vector<std::string>& argv) {
    qx_redact::ChildProcess child;
    std::string error;
    if (!child.start(argv, false, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    return child.wait().ok();
}

// Takes the ffprobe beside the configured ffmpeg, so /opt/bin/ffmpeg leads to /opt/bin/ffprobe. A
// bare program name has no folder and gives a bare "ffprobe".
std::string ffprobe_program() {
    const fs::path ffmpeg = qx_test::ffmpeg_program();
    return ffmpeg.has_parent_path() ? (ffmpeg.parent_path() / "ffprobe").string() : "ffprobe";
}

}  // namespace

std::vector<BgrImage> decode_frames(const std::string& path, int width, int height) {
    // Into the test's own folder: the clips of the shared cache are read by tests running at once.
    const std::string raw = fs::path(path).filename().string() + ".bgr";
    std::vector<BgrImage> frames;
    if (!run_tool({qx_test::ffmpeg_program(), "-nostdin", "-v", "error", "-y", "-i", path, "-f", "rawvideo",
                   "-pix_fmt", "bgr24", raw})) {
        ADD_FAILURE() << "ffmpeg could not decode " << path;
        return frames;
    }
    std::ifstream in(raw, std::ios::binary);
    for (;;) {
        // Raw video carries no frame size, so the given width and height alone decide where a
        // frame ends: 320 x 240 takes 230400 bytes. They must be the sides after any rotation
        // ffmpeg applies. An incomplete last frame fails the read and is dropped.
        BgrImage f(width, height);
        if (!in.read(reinterpret_cast<char*>(f.pixels.data()), static_cast<std::streamsize>(f.pixels.size()))) break;
        frames.push_back(std::move(f));
    }
    fs::remove(raw);
    return frames;
}

bool run_ffmpeg(const std::vector<std::string>& args) {
    // With -nostdin ffmpeg cannot ask about an existing output, so without -y it would stop there.
    std::vector<std::string> argv = {qx_test::ffmpeg_program(), "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(argv);
}

std::vector<std::string> ffprobe_lines(const std::string& path, const std::vector<std::string>& args) {
    const std::string report = fs::path(path).filename().string() + ".lines";
    std::vector<std::string> argv = {ffprobe_program(), "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"-o", report, path});
    std::vector<std::string> lines;
    if (!run_tool(argv)) {
        ADD_FAILURE() << "ffprobe could not read " << path;
        return lines;
    }
    std::ifstream in(report);
    // Blank lines are dropped, so an empty result can also mean that the requested field is
    // absent.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    fs::remove(report);
    return lines;
}

ProbeResult probe(const std::string& path) {
    const std::string report = fs::path(path).filename().string() + ".probe";
    ProbeResult r;
    if (!run_tool({ffprobe_program(), "-v", "error", "-count_packets", "-show_entries",
                   "stream=codec_type,width,height,r_frame_rate,nb_read_packets", "-of", "default=nw=1", "-o",
                   report, path})) {
        ADD_FAILURE() << "ffprobe could not read " << path;
        return r;
    }
    std::ifstream in(report);
    std::string line, type;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // The wrappers between streams are switched off, so codec_type is what marks the start of
        // a new one. It has to come before the stream's other fields, or they would be credited to
        // the stream before. With several video streams the last one's values remain.
        if (key == "codec_type") type = value;
        if (type == "audio" && key == "codec_type") r.has_audio = true;
        if (type != "video") continue;
        if (key == "width") r.width = std::stoi(value);
        if (key == "height") r.height = std::stoi(value);
        if (key == "r_frame_rate") r.rate = value;
        if (key == "nb_read_packets") r.frames = std::stoi(value);
    }
    fs::remove(report);
    return r;
}

std::vector<TrackRow> read_tracks(const std::string& path) {
    std::vector<TrackRow> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    // A missing file leaves the line empty, so it fails here and yields no rows.
    EXPECT_EQ(line, "frame,target,x,y,w,h,result,confidence,cover_x,cover_y,cover_w,cover_h");
    while (std::getline(in, line)) {
        // With spaces for commas the stream operators can split the fields. This needs each field
        // to be filled and free of spaces, or the later values would move up by one.
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream s(line);
        TrackRow r{};
        s >> r.frame >> r.target >> r.rect.x >> r.rect.y >> r.rect.w >> r.rect.h >> r.result >> r.confidence >>
            r.cover.x >> r.cover.y >> r.cover.w >> r.cover.h;
        rows.push_back(r);
    }
    return rows;
}

double psnr(const BgrImage& a, const BgrImage& b, const std::vector<bool>& mask) {
    double sum = 0;
    long long n = 0;
    // Mask entry i belongs to pixel i counted row by row, whose three channels start at 3 * i. If
    // every channel is off by 8, the mean squared error is 64 and the result about 30.1 dB.
    for (size_t i = 0; i < mask.size(); ++i) {
        if (!mask[i]) continue;
        for (int c = 0; c < 3; ++c) {
            const double d = static_cast<double>(a.pixels[3 * i + c]) - b.pixels[3 * i + c];
            sum += d * d;
        }
        n += 3;
    }
    // Avoids dividing by zero. A mask that selects nothing also gives 99, so the caller has to
    // make sure it selects something.
    if (n == 0 || sum == 0) return 99.0;
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sum);
}

long long mosaicked_pixels(const BgrImage& img, const Rect& cover, int block, const Rect& area, int tolerance) {
    // 4:2:0 keeps one colour sample per 2 x 2 pixels and decoding interpolates between them, so
    // the cover's two outermost rings of pixels blend with the picture around it; a block is
    // judged by its pixels inside them.
    const Rect inner = qx_redact::expand(cover, -2);
    long long count = 0;
    for (int by = cover.y; by < cover.bottom(); by += block) {
        for (int bx = cover.x; bx < cover.right(); bx += block) {
            // Blocks at the right and bottom are cut off at the cover: a cover 18 wide with blocks
            // of 8 has columns of 8, 8 and 2.
            const Rect whole = qx_redact::intersect({bx, by, block, block}, cover);
            // That 2-pixel column lies wholly in the outer rings and has no inner part, so it is
            // judged by all its pixels. This also keeps the median from being taken of an empty
            // list.
            const Rect judged = qx_redact::intersect(whole, inner).empty() ? whole : qx_redact::intersect(whole, inner);
            // The median resists the few pixels the codec blends with their neighbours; a block
            // showing picture detail leaves many pixels far from it.
            int median[3];
            std::vector<int> values;
            for (int c = 0; c < 3; ++c) {
                values.clear();
                for (int y = judged.y; y < judged.bottom(); ++y)
                    for (int x = judged.x; x < judged.right(); ++x) values.push_back(img.row(y)[3 * x + c]);
                // Only the middle element has to be in its sorted place, so a full sort is not
                // needed.
                std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
                median[c] = values[values.size() / 2];
            }
            long long near = 0;
            for (int y = judged.y; y < judged.bottom(); ++y)
                for (int x = judged.x; x < judged.right(); ++x) {
                    bool ok = true;
                    for (int c = 0; c < 3; ++c) ok = ok && std::abs(img.row(y)[3 * x + c] - median[c]) <= tolerance;
                    near += ok;
                }
            // A full block of 64 pixels needs 48 near the median, a corner block judged by 36
            // needs 27. The whole block's share of the area is then counted, rings included.
            if (near * 4 >= judged.area() * 3) count += qx_redact::intersect(whole, area).area();
        }
    }
    return count;
}

double detail(const BgrImage& img, const Rect& r) {
    double sum = 0;
    long n = 0;
    // A row of w pixels gives w - 1 pairs, so a rectangle one pixel wide has none and the result
    // is 0.
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x + 1 < r.right(); ++x)
            for (int c = 0; c < 3; ++c, ++n) sum += std::abs(img.row(y)[3 * x + c] - img.row(y)[3 * x + 3 + c]);
    return n ? sum / n : 0;
}

}  // namespace qx_redact_test
