// CBaseDecoder on truncated and short files, positions and ranges, each status code and the log
// lines of its failures.
#include "codec_files.h"
#include "../support/log_capture.h"

#include <qx/support/trace.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace codec_test;

// Drives a test decoder over small files built byte by byte, so that each expected count, position
// and pixel follows from the sizes in the record. SetVideoInfo with an in record comes before
// Load, because the file's length is divided by the frame size that record gives; an out record
// then narrows the range or asks for a converted picture. Failures are read back as 32-bit codes
// whose middle bits tell the in record from the out record. The last test provokes failures in
// both decoder and encoder and searches the captured log text for the file names.
TEST(DecoderFiles, CountsAndPositions) {
    VideoInfo1_st rec = file_record(4, 2, QX_PXF_8bppGray, 10, 2, 2);  // frames of 12 bytes
    struct {
        const char* what;
        size_t bytes;
        int result, frames;
    } cases[] = {
        {"two and a half frames", 10 + 30, 0, 2},
        {"header and half a frame", 10 + 6, static_cast<int>(0xC0010009), 0},
        {"shorter than the header", 5, static_cast<int>(0xC0010009), 0},
        {"empty", 0, static_cast<int>(0xC0010009), 0},
    };
    for (const auto& c : cases) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load measures it. With 40 bytes, (40 - 10) / 12 leaves two whole frames,
        // and the trailing half frame is ignored.
        std::ofstream(npath("count.fsb"), std::ios::binary) << std::string(c.bytes, 'x');
        decoder_t dec;
        ASSERT_EQ(dec.SetVideoInfo(&rec, nullptr), 0);
        EXPECT_EQ(dec.Load(wpath("count.fsb").c_str()), c.result) << c.what;
        // After a failed Load the position getter keeps returning the load's status, so a caller
        // can still learn the reason later.
        EXPECT_EQ(dec.GetPosition(), c.result) << c.what;
        VideoInfo1_st got{};
        got.size = sizeof got;
        dec.GetVideoInfo(&got, nullptr);
        // After a failed load frameCount may be negative, so it is clamped to 0 before the
        // comparison.
        EXPECT_EQ(std::max(got.frameCount, 0), c.frames) << c.what;
    }
    decoder_t missing;
    missing.SetVideoInfo(&rec, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(missing.Load(wpath("missing.fsb").c_str())), 0xC0010009u);

    std::ofstream(npath("ten.fsb"), std::ios::binary) << std::string(10 + 12 * 10, 'y');
    decoder_t dec;
    dec.SetVideoInfo(&rec, nullptr);
    ASSERT_EQ(dec.Load(wpath("ten.fsb").c_str()), 0);
    // Load itself reads the first frame, hence one parse already. Position -5 is clamped to 0,
    // which is that same frame, and 99 to 9, so the two GetFrame calls below add just one more
    // parse.
    EXPECT_EQ(dec.metaLoads, 1);
    EXPECT_EQ(dec.SetPosition(-5), 0);
    EXPECT_EQ(dec.SetPosition(99), 9);
    dec.GetFrame();
    dec.GetFrame();
    EXPECT_EQ(dec.metaLoads, 2) << "a frame is read and parsed once however often it is asked for";
    EXPECT_EQ(dec.GetBufferingPos(), -1);

    VideoInfo1_st out = rec;
    // Four frames from 3 are frames 3 to 6, so positions are held between those ends. Below, five
    // frames from 8 would reach 12, but the file ends at frame 9.
    out.firstFrame = 3, out.frameCount = 4;
    ASSERT_GE(dec.SetVideoInfo(nullptr, &out), 0);
    EXPECT_EQ(dec.SetPosition(0), 3);
    EXPECT_EQ(dec.SetPosition(9), 6);
    out.firstFrame = 8, out.frameCount = 5;
    ASSERT_GE(dec.SetVideoInfo(nullptr, &out), 0);
    EXPECT_EQ(dec.SetPosition(99), 9) << "the out range is cut at the end of the file";
    qx_rectT_st<int> clip;
    EXPECT_EQ(dec.GetVideoOutClip(&clip), 0);
    EXPECT_TRUE(clip.x == 0 && clip.y == 0 && clip.width == 4 && clip.height == 2);

    // Extents of both records: the picture keeps its aspect between margins.
    VideoInfo1_st withExtents = rec;
    withExtents.extentX = 2, withExtents.extentY = 1;
    ASSERT_GE(dec.SetVideoInfo(&withExtents, nullptr), 0);
    VideoInfo1_st wide = rec;
    // The 8 x 2 output spans 4 x 1 units, 2 pixels per unit each way. The 2 x 1 source therefore
    // fills 4 x 2 pixels, and the 4 columns left over are split into margins of 2.
    wide.width = 8, wide.extentX = 4, wide.extentY = 1;
    EXPECT_EQ(dec.SetVideoInfo(nullptr, &wide) & (TX_CLIP | TX_RESIZE), TX_CLIP | TX_RESIZE);
    EXPECT_EQ(dec.GetVideoOutClip(&clip), TX_CLIP | TX_RESIZE);
    EXPECT_TRUE(clip.x == 2 && clip.y == 0 && clip.width == 4 && clip.height == 2);
    // Every byte of the file is 'y', so resizing cannot alter the value: a 0 can only come from
    // the margin.
    const auto* image = static_cast<const uint8_t*>(dec.GetCachedFrameImage(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image[0], 0) << "margin";
    EXPECT_EQ(image[2], 'y') << "picture";
}

// Another program cuts the file after Load: frames past the new end come back null, the rest as
// they are stored.
TEST(DecoderFiles, FileCutAfterLoadGivesNullFramesBeyondItsEnd) {
    VideoInfo1_st rec = file_record(64, 64, QX_PXF_8bppGray, 10, 2, 2);
    const size_t frame = 2 + 64 * 64 + 2;
    std::string bytes(10, 'h');
    for (int i = 0; i < 10; ++i)
        bytes += std::string(frame, static_cast<char>('a' + i));
    std::ofstream(npath("cut.fsb"), std::ios::binary) << bytes;
    decoder_t dec;
    dec.SetVideoInfo(&rec, nullptr);
    ASSERT_EQ(dec.Load(wpath("cut.fsb").c_str()), 0);
    ASSERT_NE(dec.GetCachedFrame(9), nullptr);
    // Three whole frames and 5 bytes of the fourth remain, while the decoder still counts the ten
    // it found at Load. Frame 3 must therefore fail on a partial read, and frame 8 on one wholly
    // past the end.
    std::filesystem::resize_file(npath("cut.fsb"), 10 + 3 * frame + 5);
    EXPECT_EQ(dec.GetCachedFrame(8), nullptr);
    const auto* image = static_cast<const uint8_t*>(dec.GetCachedFrameImage(2));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image[64 * 64 - 1], 'c');
    EXPECT_EQ(dec.GetCachedFrame(3), nullptr);
}

// A decoder whose frames cannot be read: Load reports it and closes the file.
struct unreadable_decoder_t : decoder_t {
    // Load calls this through the virtual table, so the file opens and its frames are counted
    // before the first read fails.
    void* GetFrame() override { return nullptr; }
};

TEST(DecoderStatus, EveryCode) {
    VideoInfo1_st rec = file_record(4, 2, QX_PXF_8bppGray, 0, 0, 0);
    std::ofstream(npath("four.fsb"), std::ios::binary) << std::string(32, 'z');
    VideoInfo1_st small = rec;
    // One byte less than the 52 that are accepted further down, so this is the largest size that
    // must be refused.
    small.size = 51;
    VideoInfo1_st noSize = record(0, 0, QX_PXF_8bppGray);
    VideoInfo1_st badFormat = rec;
    badFormat.pixelFormat = 1;

    decoder_t fresh;  // nothing loaded: width, height and format 0
    EXPECT_EQ(static_cast<uint32_t>(fresh.Load(nullptr)), 0xC0000016u);
    EXPECT_EQ(static_cast<uint32_t>(fresh.GetVideoInfo(&small, nullptr)), 0xC000000Cu);
    VideoInfo1_st filled = rec;
    EXPECT_EQ(static_cast<uint32_t>(fresh.GetVideoInfo(&filled, &small)), 0xC001000Cu);
    EXPECT_EQ(filled.frameCount, -1) << "the in record is filled before the out record is refused";
    EXPECT_EQ(static_cast<uint32_t>(fresh.SetVideoInfo(&small, nullptr)), 0xC000000Cu);
    EXPECT_EQ(static_cast<uint32_t>(fresh.SetVideoInfo(nullptr, &small)), 0xC001000Cu);
    EXPECT_EQ(static_cast<uint32_t>(fresh.SetVideoInfo(nullptr, &noSize)), 0xC0020016u);
    EXPECT_EQ(static_cast<uint32_t>(fresh.SetVideoInfo(nullptr, &badFormat)), 0xC0030016u);
    EXPECT_EQ(static_cast<uint32_t>(fresh.GetVideoOutClip(nullptr)), 0xC0000016u);
    // An overlong path gets the same code as a null one.
    const std::wstring longPath(300, L'a');
    EXPECT_EQ(static_cast<uint32_t>(fresh.Load(longPath.c_str())), 0xC0000016u) << "never a cut path";

    VideoInfo1_st size52 = rec;
    size52.size = 52;
    decoder_t dec;
    ASSERT_EQ(dec.SetVideoInfo(&size52, nullptr), 0) << "52 bytes is a whole record";
    ASSERT_EQ(dec.Load(wpath("four.fsb").c_str()), 0);
    VideoInfo1_st turned = rec;
    turned.rotateFlip = 9;
    EXPECT_EQ(static_cast<uint32_t>(dec.SetVideoInfo(nullptr, &turned)), 0xFF14FFF5u)
        << "the transcoder's refusal of the out record, passed on as subject 4";
    // Reads the out record back after the refusal: the earlier orientation and width must still be
    // in force.
    VideoInfo1_st after{};
    after.size = sizeof after;
    ASSERT_EQ(dec.GetVideoInfo(nullptr, &after), 0);
    EXPECT_EQ(after.rotateFlip, 0) << "the refused record is not kept";
    EXPECT_EQ(after.width, 4);
    ASSERT_NE(dec.GetCachedFrameImage(3), nullptr) << "frames are still delivered, as stored";
    EXPECT_EQ(*static_cast<const char*>(dec.GetFrameImage()), 'z');
    EXPECT_EQ(dec.GetVideoInfo(&size52, nullptr), 0);
    EXPECT_EQ(size52.size, 52u) << "no more is written than the record declares";

    unreadable_decoder_t broken;
    broken.SetVideoInfo(&rec, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(broken.Load(wpath("four.fsb").c_str())), 0xC0020005u);
    EXPECT_EQ(static_cast<uint32_t>(broken.GetPosition()), 0xC0020005u);
}

TEST(CodecLog, FailureLinesNameTheFile) {
    // The log flags outlive this test's objects, so they are set back to 0 once the lines are
    // collected.
    ConsoleLog_Init2(QX_LOG_ERROR | QX_LOG_TO_DEBUGGER);
    std::string lines;
    {
        qx_test::debug_capture_ct capture;
        decoder_t dec;
        VideoInfo1_st rec = file_record(4, 2, QX_PXF_8bppGray, 0, 0, 0);
        dec.SetVideoInfo(&rec, nullptr);
        dec.Load(wpath("absent.fsb").c_str());
        std::ofstream(npath("taken.fsb")) << "x";
        encoder_t enc;
        enc.Open(wpath("new.fsb").c_str(), &rec, &rec);
        enc.Save(wpath("taken.fsb").c_str(), nullptr);
        enc.Open(wpath("no/folder.fsb").c_str(), &rec, &rec);
        // The text is taken while the capture object is still alive, and both codecs are still
        // open to report through it.
        lines = capture.joined();
    }
    ConsoleLog_Init2(0);
    for (const char* expected : {"absent.fsb\") no frame of 8 bytes", "new.fsb\" -> \"", "taken.fsb\") File exists",
                                 "@ CBaseEncoder.Open() cannot open the file!", "no/folder.fsb\") (2) "})
        EXPECT_NE(lines.find(expected), std::string::npos) << expected << " in\n" << lines;
}

}  // namespace
