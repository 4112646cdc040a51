// qx-fsb on a generated recording with telemetry: each command's output against what was written,
// the video against the stored frames, and truncated or hostile files refused with one line.
#include "redact_run_support.h"

#include <qx/codec/std_meta_info.h>
#include <qx/support/process.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qx_redact_test::decode_frames;

constexpr int kWidth = 64, kHeight = 48, kFrames = 10;

// Initialize() runs in the constructor, so an encoder_t is ready for Open() as soon as it exists.
struct encoder_t : CStdMetaEncoder {
    encoder_t() { Initialize(); }
};

// A smooth picture that moves with the frame number, its detail in brightness and a steady tint
// (the encoder's way to the video halves the colour resolution twice over).
std::vector<uint8_t> picture(int frame) {
    // Rows are packed without padding: 64 * 3 = 192 bytes each, the same as bytePerLine in
    // layout(), and 9216 bytes in all.
    std::vector<uint8_t> bgr(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &bgr[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            // The range given here already includes the offset of 12 below: at least 40 - 20 - 12
            // = 8, at most 40 + 75.6 + 56.4 + 18 + 20 + 12 = 222. It has to stay within 0..255,
            // because converting a double outside that range to uint8_t is undefined.
            const double v = 40 + 1.2 * x + 1.2 * y + 2 * frame + 20 * std::sin((x - y + 4 * frame) / 7.0);  // 8..222
            p[0] = static_cast<uint8_t>(v + 12);
            p[1] = static_cast<uint8_t>(v);
            p[2] = static_cast<uint8_t>(v - 12);
        }
    return bgr;
}

// Frame 3 carries no telemetry at all; the others a few fields.
StdMetaInfo_st telemetry(int frame) {
    StdMetaInfo_st m{};
    if (frame == 3)
        return m;
    // The shift binds tighter than |, so only the RESULT1 flag moves, by one place, to stand for
    // result[1]. A set field is printed even when it is zero: roi.x is 0 in frame 0 and still
    // appears as 0, while an unset one leaves its column empty.
    m.flags = QX_META_MISSION_TIME | QX_META_LATITUDE | QX_META_ROI | QX_META_RESULT1 << 1;
    m.missionTime = 100 + frame;
    // Steps of 0.25 are exact in a float, so the CSV can be compared as text: frame 2 gives
    // exactly 38.
    m.latitude = 37.5f + 0.25f * frame;
    m.roi = {frame, 2, 16, 8};
    m.result[1] = {5, -frame};
    return m;
}

// The sizes the tests rely on follow from here: 64 * 48 * 3 = 9216 picture bytes plus a footer of
// 152 make 9368 bytes a frame.
VideoInfo1_st layout() {
    VideoInfo1_st v{};
    v.size = sizeof v;
    v.width = kWidth;
    v.height = kHeight;
    v.pixelFormat = QX_PXF_24bppRGB;
    v.bytePerLine = kWidth * 3;
    v.mainHeaderSize = sizeof v;  // the file describes itself
    v.frameHeaderSize = 0;
    v.frameFooterSize = QX_STD_META_BYTES;
    v.frameCount = kFrames;
    v.frameRate = 25.0f;
    return v;
}

// Writes the ten frames in the order open, main header, frames, save, and returns the absolute
// path. Each FsbTool test calls it anew, so none depends on a recording left by another. The
// checks are EXPECT_ because ASSERT_ returns without a value and does not compile in a function
// that returns a string.
std::string write_recording(const std::string& name) {
    VideoInfo1_st v = layout();
    encoder_t enc;
    const std::string path = (fs::current_path() / name).string();
    const std::wstring wide(path.begin(), path.end());
    EXPECT_GE(enc.Open(wide.c_str(), &v, &v), 0);
    EXPECT_EQ(enc.SetMainHeader(&v), 0);
    for (int i = 0; i < kFrames; ++i) {
        std::vector<uint8_t> image = picture(i);
        StdMetaInfo_st m = telemetry(i);
        EXPECT_GT(enc.AddFrameEx(image.data(), &m), 0) << i;
    }
    EXPECT_GE(enc.Save(nullptr, nullptr), 0);
    return path;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, not
// an error.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct run_st {
    // Stays -1 when the program could not be started or did not end in time. No test expects -1,
    // so either one shows up as a failure.
    int exit = -1;
    std::string out, err;
};

// The program writes to two files in the working directory, which are read back once it has ended;
// there is no pipe that could fill up and stall it while this function waits. Each call truncates
// and reuses the same two files, so calls must not overlap.
run_st run(const std::vector<std::string>& args) {
    const std::string out = (fs::current_path() / "run.out").string(), err = (fs::current_path() / "run.err").string();
    qx::support::child_options_st options;
    options.stdoutFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    options.stderrFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::string> argv = {"qx-fsb"};
    argv.insert(argv.end(), args.begin(), args.end());
    qx::support::child_process_ct program;
    run_st r;
    if (program.start(QX_FSB_PROGRAM, argv, options) == 0 && program.wait(120000))
        r.exit = program.exitCode();
    close(options.stdoutFd);
    close(options.stderrFd);
    r.out = read_all(out);
    r.err = read_all(err);
    return r;
}

// Peak signal-to-noise ratio in dB over all samples; b must be at least as long as a. Equal
// pictures would divide by zero, so they give 99. If every sample is off by 2, the mean square is
// 4 and the result 10 * log10(65025 / 4), about 42; the 40 asked of the export allows a mean
// square of about 6.5.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * static_cast<double>(a[i] - b[i]);
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

TEST(FsbTool, InfoDescribesTheRecording) {
    const std::string file = write_recording("rec.fsb");
    const run_st r = run({"info", file});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("picture:       64x48 bgr24 (24 bits per pixel), orientation 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frames:        10 of 9368 bytes\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("main header:   56 bytes\nframe header:  0 bytes\nframe footer:  152 bytes\n"), std::string::npos);
    EXPECT_NE(r.out.find("frame rate:    25 fps\ntelemetry:     yes\n"), std::string::npos) << r.out;
    // The same layout given on the command line for a file without its own record.
    const run_st raw = run({"info", file, "--size", "64x48", "--format", "bgr24", "--main-header", "56", "--frame-footer",
                            "152"});
    EXPECT_EQ(raw.exit, 0) << raw.err;
    EXPECT_NE(raw.out.find("frames:        10 of 9368 bytes\n"), std::string::npos) << raw.out;
}

TEST(FsbTool, TelemetryIsOneCsvLinePerFrameWithTheFieldsThatAreSet) {
    const std::string file = write_recording("rec.fsb");
    const run_st toFile = run({"telemetry", file, "-o", "t.csv"});
    ASSERT_EQ(toFile.exit, 0) << toFile.err;
    const run_st toStdout = run({"telemetry", file});
    ASSERT_EQ(toStdout.exit, 0);
    const std::string csv = read_all("t.csv");
    EXPECT_EQ(csv, toStdout.out);
    std::istringstream lines(csv);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    // One heading line plus one line for each frame, frame 3 included although it has no
    // telemetry.
    ASSERT_EQ(rows.size(), 1u + kFrames);
    EXPECT_EQ(rows[0].substr(0, 39), "frame,mission_time,frame_id,process_id,");
    //          frame mission id pid lat  lon..gimbal(9)  ver,st,mode roi(4)      des(2) size(2) r1  r2   r3  reserved(5)
    EXPECT_EQ(rows[1], "0,100,0,,37.5,,,,,,,,,,,,,0,2,16,8,,,,,,,5,0,,,,,,,");
    // Frame 2 by the formulas in telemetry(): mission time 102, latitude 37.5 + 0.5 = 38, roi.x 2
    // and result[1] = {5, -2}. The third column holds the frame number although telemetry() never
    // sets it, and does so for frame 3 as well.
    EXPECT_EQ(rows[3], "2,102,2,,38,,,,,,,,,,,,,2,2,16,8,,,,,,,5,-2,,,,,,,");
    EXPECT_EQ(rows[4], "3,,3,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,") << "frame 3 has only its number";
}

TEST(FsbTool, FrameIsTheStoredPictureAsPng) {
    const std::string file = write_recording("rec.fsb");
    const run_st r = run({"frame", file, "4", "-o", "f4.png"});
    ASSERT_EQ(r.exit, 0) << r.err;
    const auto frames = decode_frames((fs::current_path() / "f4.png").string(), kWidth, kHeight);
    ASSERT_EQ(frames.size(), 1u);
    // PNG loses nothing, so the pixels must be equal, not just close.
    EXPECT_EQ(frames[0].pixels, picture(4));
}

TEST(FsbTool, ExportKeepsTheFrameCountAndThePictures) {
    const std::string file = write_recording("rec.fsb");
    const run_st r = run({"export", file, "-o", "v.mp4", "--crf", "10", "--quiet"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto frames = decode_frames((fs::current_path() / "v.mp4").string(), kWidth, kHeight);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i)
        EXPECT_GE(psnr(frames[static_cast<std::size_t>(i)].pixels, picture(i)), 40.0) << "frame " << i;
    // Both ends count: 2 to 5 means frames 2, 3, 4 and 5, hence four pictures starting with
    // picture(2). No --crf is given this time, and the bound on the quality is lower.
    const run_st part = run({"export", file, "-o", "part.mp4", "--from", "2", "--to", "5", "--quiet"});
    ASSERT_EQ(part.exit, 0) << part.err;
    const auto some = decode_frames((fs::current_path() / "part.mp4").string(), kWidth, kHeight);
    ASSERT_EQ(some.size(), 4u);
    EXPECT_GE(psnr(some[0].pixels, picture(2)), 30.0);
}

TEST(FsbTool, BadFilesAndArgumentsGiveOneLineAndTheirExitCode) {
    const std::string good = write_recording("rec.fsb");
    const std::string bytes = read_all(good);
    // The temporary stream is destroyed at the end of the statement, which writes out and closes
    // the file before the program opens it. The 156 bytes are the whole header and only a piece of
    // the first frame.
    std::ofstream("header-only.fsb", std::ios::binary) << bytes.substr(0, 56 + 100);
    std::string hostile = bytes;
    const int32_t huge = 0x7FFFFFFF;
    // The record lies at the very start of the file, so the offset of a field in VideoInfo1_st is
    // also its offset in these bytes.
    std::memcpy(&hostile[4], &huge, 4);  // width
    std::ofstream("hostile.fsb", std::ios::binary) << hostile;
    std::string negative = bytes;
    const int32_t minus = -5;
    std::memcpy(&negative[32], &minus, 4);  // frame footer size
    std::ofstream("negative.fsb", std::ios::binary) << negative;
    std::ofstream("plain.bin", std::ios::binary) << std::string(5000, 'x');
    std::ofstream("exists.png") << "mine";
    // The exit code is 2 for a bad argument, 3 for an input that cannot be used and 4 for an
    // output that already exists. Each args needs two entries or more, because the failure text
    // reads args[1]. Frame 10 is the first one past the end, as frames count from 0 to 9.
    struct case_st {
        std::vector<std::string> args;
        int exit;
        const char* says;
    } const cases[] = {
        {{"info", "header-only.fsb"}, 3, "header-only.fsb: 156 bytes hold no frame of 9368 bytes"},
        {{"info", "hostile.fsb"}, 3, "hostile.fsb: the layout gives a picture of 2147483647x48 pixels"},
        {{"telemetry", "negative.fsb"}, 3, "negative.fsb: the layout gives a header or footer of -5 bytes"},
        {{"info", "plain.bin"}, 3, "plain.bin: the file does not describe its layout"},
        {{"info", "missing.fsb"}, 3, "missing.fsb: cannot be opened"},
        {{"frame", good, "10", "-o", "x.png"}, 2, "frame 10: "},
        {{"frame", good, "1", "-o", "exists.png"}, 4, "exists.png"},
        {{"export", good, "-o", "x.mp4", "--from", "5", "--to", "4"}, 2, "--from 5 --to 4"},
        {{"export", good, "-o", "x.mp4", "--crf", "52"}, 2, "--crf 52"},
        {{"resize", good}, 2, "resize: unknown command"},
        {{"info", good, "--format", "rgb"}, 2, "--format rgb"},
    };
    for (const case_st& c : cases) {
        const run_st r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args[0] << " " << c.args[1];
        // With position 0, rfind can match only at the start, so this asks whether the message
        // begins with the prefix.
        EXPECT_EQ(r.err.rfind("qx-fsb: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A refused run leaves the file in its way untouched and creates no output of its own.
    EXPECT_EQ(read_all("exists.png"), "mine");
    EXPECT_FALSE(fs::exists("x.png"));
    EXPECT_FALSE(fs::exists("x.mp4"));
    EXPECT_EQ(run({"--help"}).exit, 0);
}

}  // namespace
