#include "encoder_ffmpeg.h"
#include "plugin_test_support.h"

#include <qx/image/bitmap.h>
#include <qx/support/text_convert.h>
#include <qx_test/test_env.h>

#include <platform/ffmpeg_program.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace qx_test;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kDummyFrames = 8;  // no settings file beside the test program
const wchar_t* const kHostLine =
    L"-loglevel error -f rawvideo -pix_fmt bgr24 -s 320x240 -r 25 -i - -c:v libx264 -preset ultrafast -crf 20";

std::unique_ptr<EncoderFFmpeg> new_encoder() {
    auto e = std::make_unique<EncoderFFmpeg>();
    e->Initialize();
    return e;
}

std::wstring wide(const std::string& s) { return qx::support::to_wide(s.c_str()); }

VideoInfo1_st record(int pixelFormat, float rate) {
    VideoInfo1_st r{};
    r.size = sizeof r;
    r.width = kWidth;
    r.height = kHeight;
    r.pixelFormat = pixelFormat;
    r.frameCount = -1;
    r.frameRate = rate;
    return r;
}

void add_frames(EncoderFFmpeg& e, int frames, bool alpha = false) {
    for (int n = 0; n < frames; ++n) {
        auto picture = generated_frame(kWidth, kHeight, n, alpha);
        ASSERT_EQ(e.AddFrame(nullptr, picture.data(), nullptr), kWidth * kHeight * 2) << "frame " << n;
    }
}

using clock_type = std::chrono::steady_clock;
double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

}  // namespace

// The built-in line tells the child "bgr24" at the file size and rate, reads from the pipe and
// writes the quoted absolute path; a 32-bit file record and source are converted to what it says,
// and the dummy frames of Save go through as well.
TEST(EncoderFFmpeg, OpenFillsTheTemplateAndConverts) {
    const std::string dir = make_temp_dir("open");
    const std::string out = dir + "/template out.mkv";
    auto e = new_encoder();
    VideoInfo1_st source = record(QX_PXF_32bppARGB, 0.0f);
    VideoInfo1_st file = record(QX_PXF_32bppARGB, 0.0f);
    ASSERT_EQ(e->Open(wide(out).c_str(), &source, &file), 0);

    const auto lines = log_lines(" - CmdLine: ");
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    const std::string head = " -y -f rawvideo -pix_fmt yuyv422 -s 320x240 -r 25 -re -an -i unix:";
    const std::string tail = " -c:v libx264 -preset veryslow -qp 0 \"" + out + "\"";
    EXPECT_EQ(line.substr(0, head.size()), head) << line;
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    const std::string pipe = line.substr(head.size(), line.size() - tail.size() - head.size());
    const char* ipcDir = std::getenv("QX_IPC_DIR");
    ASSERT_NE(ipcDir, nullptr) << "run through ctest, whose launcher gives each test its own QX_IPC_DIR";
    EXPECT_EQ(pipe.rfind(ipcDir, 0), 0u) << pipe;
    EXPECT_NE(pipe.find("EncoderFFmpeg"), std::string::npos);
    EXPECT_NE(pipe.find("." + std::to_string(::getpid())), std::string::npos) << "pipe names carry the process id";

    VideoInfo1_st src{}, pipeRecord{};
    src.size = pipeRecord.size = sizeof(VideoInfo1_st);
    ASSERT_EQ(e->GetVideoInfo(&src, &pipeRecord), 0);
    EXPECT_EQ(src.pixelFormat, QX_PXF_24bppRGB);
    EXPECT_EQ(src.bytePerLine, kWidth * 3);
    EXPECT_EQ(pipeRecord.pixelFormat, QX_PXF_16bppGray);
    EXPECT_EQ(pipeRecord.bytePerLine, kWidth * 2);
    EXPECT_FLOAT_EQ(pipeRecord.frameRate, 25.0f);

    add_frames(*e, 20, true);
    ASSERT_EQ(e->Save(nullptr, nullptr), 0);
    EXPECT_EQ(frame_codes(out), expected_codes(20, kDummyFrames));
    EXPECT_EQ(child_processes(), 0);
}

// A host line whose paths hold blanks and quotes: the output is one argument, the child works in
// its folder, and Save renames without replacing.
TEST(EncoderFFmpeg, OpenExWritesTheGivenPathAndRenames) {
    const std::string dir = make_temp_dir("openex");
    fs::create_directory(dir + "/a \"quoted\" folder");
    const fs::path relative = fs::relative(dir + "/a \"quoted\" folder/x y.mp4");
    auto e = new_encoder();
    ASSERT_EQ(e->OpenEx(wide(relative.string()).c_str(), kHostLine), 0);
    add_frames(*e, 30);
    const std::string renamed = dir + "/renamed.mp4";
    ASSERT_EQ(e->Save(wide(renamed).c_str(), nullptr), 0);
    EXPECT_FALSE(fs::exists(relative));
    EXPECT_EQ(frame_codes(renamed), expected_codes(30, kDummyFrames));
    EXPECT_TRUE(log_lines(" - WorkDir: ").at(0).find("a \"quoted\" folder") != std::string::npos);

    // A second file may not replace the first.
    ASSERT_EQ(e->OpenEx(wide(dir + "/second.mp4").c_str(), kHostLine), 0);
    add_frames(*e, 2);
    EXPECT_EQ(static_cast<unsigned>(e->Save(wide(renamed).c_str(), nullptr)), 0xC0020000u | EEXIST);
    EXPECT_TRUE(fs::exists(dir + "/second.mp4"));
    EXPECT_EQ(frame_codes(renamed).size(), 30u + kDummyFrames);
}

TEST(EncoderFFmpeg, RefusalsLeaveItClosed) {
    const std::string out = make_temp_dir("refused") + "/o.mp4";
    auto e = new_encoder();
    EXPECT_EQ(e->AddFrame(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(static_cast<unsigned>(e->Save(nullptr, nullptr)), 0xC0000002u);
    EXPECT_EQ(static_cast<unsigned>(e->OpenEx(nullptr, kHostLine)), 0xC0010016u);
    EXPECT_EQ(static_cast<unsigned>(e->Open(nullptr, nullptr, nullptr)), 0xC0010016u);
    EXPECT_EQ(e->OpenEx(wide(out).c_str(), L"-f rawvideo -pix_fmt rgb24 -s 320x240 -i - -c:v libx264"), -1);
    EXPECT_EQ(e->OpenEx(wide(out).c_str(), L"-f rawvideo -pix_fmt bgr24 -s 0x240 -i - -c:v libx264"), -1);
    EXPECT_EQ(e->AddFrame(nullptr, nullptr, nullptr), 0);
    VideoInfo1_st file = record(QX_PXF_24bppRGB, 25.0f);
    file.mainHeaderSize = -1;
    EXPECT_EQ(static_cast<unsigned>(e->Open(wide(out).c_str(), nullptr, &file)), 0xC0030000u);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(child_processes(), 0);
}

// Each fault ends in an error result within a bounded time, with no child left running.
TEST(EncoderFFmpeg, ChildThatCannotRunFailsAtOnce) {
    const std::string dir = make_temp_dir("faults");
    struct fault_st {
        const char* name;
        std::string path;
        const wchar_t* line;
    } faults[] = {
        {"unknown option", dir + "/a.mp4", L"-f rawvideo -pix_fmt bgr24 -s 320x240 -i - -no-such-option 1"},
        {"missing parent folder", dir + "/missing/sub/a.mp4", kHostLine},
    };
    for (const auto& f : faults) {
        auto e = new_encoder();
        const auto start = clock_type::now();
        EXPECT_EQ(e->OpenEx(wide(f.path).c_str(), f.line), -2) << f.name;
        EXPECT_LT(seconds_since(start), 10.0) << f.name;
        EXPECT_EQ(e->AddFrame(nullptr, nullptr, nullptr), 0) << f.name;
        EXPECT_EQ(child_processes(), 0) << f.name;
    }

    // No program to start at all: PATH leads nowhere.
    ASSERT_NE(std::getenv("PATH"), nullptr);
    ASSERT_NE(std::getenv("QX_FFMPEG"), nullptr) << "run through ctest, which names the ffmpeg program";
    const std::string path = std::getenv("PATH");
    const std::string ffmpeg = std::getenv("QX_FFMPEG");
    ::setenv("PATH", (dir + "/nowhere").c_str(), 1);
    ::unsetenv("QX_FFMPEG");
    auto e = new_encoder();
    const auto start = clock_type::now();
    EXPECT_EQ(e->OpenEx(wide(dir + "/b.mp4").c_str(), kHostLine), -2);
    EXPECT_LT(seconds_since(start), 10.0);
    ::setenv("PATH", path.c_str(), 1);
    ::setenv("QX_FFMPEG", ffmpeg.c_str(), 1);
    const auto failures = log_lines("Movara(");
    EXPECT_TRUE(std::any_of(failures.begin(), failures.end(), [](const std::string& l) {
        return l.find("): EncodingThread() CreateProcess() failed:") != std::string::npos;
    }));
    EXPECT_EQ(child_processes(), 0);
}

// The encoder and qx-redact's sample maker follow the suite's one look-up of the program: QX_FFMPEG
// naming no executable file is an error even with a working ffmpeg on PATH, and a program it names
// is the one started.
TEST(EncoderFFmpeg, FollowsTheSuitesLookUpOfTheProgram) {
    const std::string dir = make_temp_dir("lookup");
    ASSERT_NE(std::getenv("QX_FFMPEG"), nullptr) << "run through ctest, which names the ffmpeg program";
    const std::string ffmpeg = std::getenv("QX_FFMPEG");
    const std::string missing = dir + "/missing/ffmpeg";
    for (const std::string& named : {missing, ffmpeg}) {
        ::setenv("QX_FFMPEG", named.c_str(), 1);
        const bool usable = qx::platform::find_ffmpeg_program().usable;
        EXPECT_EQ(usable, named == ffmpeg) << named;
        const std::string out = dir + "/" + std::to_string(usable) + ".mp4";
        auto e = new_encoder();
        EXPECT_EQ(e->OpenEx(wide(out).c_str(), kHostLine), usable ? 0 : -2) << named;
        if (usable) {
            add_frames(*e, 5);
            EXPECT_EQ(e->Save(nullptr, nullptr), 0);
            EXPECT_TRUE(fs::exists(out));
        }
        EXPECT_EQ(child_processes(), 0) << named;

        const std::string clip = dir + "/" + std::to_string(usable) + "-sample.mp4";
        const std::string sample = std::string("'") + QX_REDACT_SAMPLE_PROGRAM + "' '" + clip +
                                   "' --size 64x48 --frames 2 --target-size 16x16 --no-audio --preset ultrafast";
        EXPECT_EQ(std::system(sample.c_str()) == 0, usable) << named;
        EXPECT_EQ(fs::exists(clip), usable) << named;
    }
    ::setenv("QX_FFMPEG", ffmpeg.c_str(), 1);
    EXPECT_TRUE(log_lines(" - AppPath: " + missing).empty()) << "no start of a program QX_FFMPEG does not name";
}

// The child connects and then gives up (an encoder it does not know): frames fail, never SIGPIPE,
// and Save reports the child's failure.
TEST(EncoderFFmpeg, ChildThatEndsEarlyIsReported) {
    const std::string out = make_temp_dir("early") + "/a.mp4";
    auto e = new_encoder();
    const int opened = e->OpenEx(wide(out).c_str(),
                                 L"-loglevel error -f rawvideo -pix_fmt bgr24 -s 320x240 -i - -c:v no_such_codec");
    ASSERT_TRUE(opened == 0 || opened == -2) << opened;
    if (opened == 0) {
        int result = 0;
        const auto picture = generated_frame(kWidth, kHeight, 0);
        for (int n = 0; n < 200 && result >= 0; ++n)
            result = e->AddFrame(nullptr, const_cast<std::uint8_t*>(picture.data()), nullptr);
        const int saved = e->Save(nullptr, nullptr);
        EXPECT_TRUE(result < 0 || saved < 0) << "a failed child is reported";
        if (saved < 0) {
            EXPECT_EQ(static_cast<unsigned>(saved) & 0xFFFF0000u, 0xC0030000u);
        }
    }
    EXPECT_EQ(child_processes(), 0);
}

// The host lets go in the middle of a stream: the child gets the end of its input and finishes.
TEST(EncoderFFmpeg, DestroyMidStreamEndsTheChild) {
    const std::string out = make_temp_dir("destroy") + "/a.mp4";
    auto e = new_encoder();
    ASSERT_EQ(e->OpenEx(wide(out).c_str(), kHostLine), 0);
    add_frames(*e, 10);
    const auto start = clock_type::now();
    e.reset();
    EXPECT_LT(seconds_since(start), 30.0);
    EXPECT_EQ(child_processes(), 0);
    EXPECT_EQ(frame_codes(out), expected_codes(10, 0)) << "no dummy frames without Save";
}

// A target longer than a scratch slot is renamed to whole, not to the file its first 1023 bytes
// would name.
TEST(EncoderFFmpeg, SaveRenamesToALongTargetWhole) {
    const std::string dir = fs::absolute(make_temp_dir("long")).string();
    std::string folder = dir;
    while (folder.size() < 1100) folder += "/" + std::string(200, 'd');
    fs::create_directories(folder);
    const std::string target = folder + "/final.mp4";
    auto e = new_encoder();
    ASSERT_EQ(e->OpenEx(wide(dir + "/short.mp4").c_str(), kHostLine), 0);
    add_frames(*e, 3);
    ASSERT_EQ(e->Save(wide(target).c_str(), nullptr), 0);
    EXPECT_EQ(frame_codes(target), expected_codes(3, kDummyFrames));
    EXPECT_FALSE(fs::exists(target.substr(0, 1023)));
}
