// CBaseEncoder writes frame-store files and CBaseDecoder reads them back: byte-exact round trips,
// conversions on each side, files beyond 4 GiB, truncated files and the status codes of both.
#include "../support/log_capture.h"
#include "picture_model.h"

#include <qx/codec/base_decoder.h>
#include <qx/codec/base_encoder.h>
#include <qx/image/convert.h>
#include <qx/support/trace.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace codec_test;

// Writes small frame files with the encoder, by hand or as sparse files, and checks what the
// encoder and decoder return and store. A file is a bare sequence: the main header, then for each
// frame its header, image and footer. The decoder therefore has to be given the sizes before it
// loads, through an in record or the arguments of Load2. The file record sets the layout on disk
// and the out record the layout handed to the caller; conversion happens where the two sides
// differ. Many tests reuse fixed file names in the working folder.
std::wstring wpath(const std::string& name) {
    const std::string p = (std::filesystem::current_path() / name).string();
    // Each byte becomes one wide character without decoding, which holds for ASCII paths.
    return std::wstring(p.begin(), p.end());
}
std::string npath(const std::string& name) { return (std::filesystem::current_path() / name).string(); }

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so the size checks in the tests also
    // catch a missing file.
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

VideoInfo1_st file_record(int w, int h, int pixelFormat, int mainHeader, int header, int footer) {
    VideoInfo1_st v = record(w, h, pixelFormat, 0, header, footer);
    v.mainHeaderSize = mainHeader;
    return v;
}

// Initialize() has to run before other calls, so the constructor does it. The counter shows how
// often a frame was really read and parsed, as opposed to handed out again.
struct decoder_t : CBaseDecoder {
    decoder_t() { Initialize(); }
    int metaLoads = 0;
    void LoadMetaInfo() override { ++metaLoads; }
};
struct encoder_t : CBaseEncoder {
    encoder_t() { Initialize(); }
};

class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, HeadersImagesAndFootersComeBackByteForByte) {
    const int format = GetParam();
    const int w = 7, h = 5, frames = 4;
    // 16 bytes of main header, then 8 before and 4 after each image. With 24-bit pixels a frame is
    // 8 + 21 * 5 + 4 = 117 bytes.
    VideoInfo1_st rec = file_record(w, h, format, 16, 8, 4);
    rec.bytePerLine = w * bytes_of(format);  // the frames handed over have exact rows as well
    const std::string mainHeader(16, 'M');
    const std::wstring path = wpath("round.fsb");
    std::vector<std::string> expected;
    {
        encoder_t enc;
        ASSERT_GE(enc.Open(path.c_str(), &rec, &rec), 0);
        VideoInfo1_st fileInfo{};
        // The size field tells the callee how much of the record it may fill, so it must be set
        // before the call; a value too small is refused.
        fileInfo.size = sizeof fileInfo;
        ASSERT_EQ(enc.GetVideoInfo(nullptr, &fileInfo), 0);
        const int rowBytes = fileInfo.bytePerLine;
        EXPECT_EQ(rowBytes, w * bytes_of(format)) << "file rows are exact";
        for (int i = 0; i < frames; ++i) {
            picture_t image = pattern(w, h, bytes_of(format), i, rowBytes);
            std::string header(8, static_cast<char>('a' + i)), footer(4, static_cast<char>('A' + i));
            // The return value counts all the bytes of the frame: 12 for header and footer plus
            // the image.
            EXPECT_EQ(enc.AddFrame(header.data(), image.data.data(), footer.data()), 12 + rowBytes * h);
            expected.push_back(header + std::string(image.data.begin(), image.data.end()) + footer);
        }
        EXPECT_EQ(enc.Save(nullptr, const_cast<char*>(mainHeader.data())), 1) << "the main header is rewritten";
    }
    decoder_t dec;
    VideoInfo1_st in = rec;
    in.bytePerLine = w * bytes_of(format);
    // Nothing in the file describes its layout, so the decoder needs this record before Load can
    // find the frames and count them.
    ASSERT_EQ(dec.SetVideoInfo(&in, nullptr), 0);
    ASSERT_EQ(dec.Load(path.c_str()), 0);
    VideoInfo1_st got{};
    got.size = sizeof got;
    ASSERT_EQ(dec.GetVideoInfo(&got, nullptr), 0);
    EXPECT_EQ(got.frameCount, frames);
    EXPECT_EQ(std::string(static_cast<const char*>(dec.GetMainHeader()), 16), mainHeader);
    // Reading from the last frame to the first shows that the index picks the frame, not the order
    // of reading. It also leaves the decoder at frame 0 for the checks after the loop.
    for (int i = frames - 1; i >= 0; --i) {
        const auto* frame = static_cast<const char*>(dec.GetCachedFrame(i));
        ASSERT_NE(frame, nullptr) << i;
        EXPECT_EQ(std::string(frame, expected[i].size()), expected[i]) << "frame " << i;
        // The out record has even rows; where those differ from the stored ones the rows are re-laid.
        VideoInfo1_st outInfo{};
        outInfo.size = sizeof outInfo;
        dec.GetVideoInfo(nullptr, &outInfo);
        const auto* image = static_cast<const char*>(dec.GetFrameImage());
        const int rowBytes = w * bytes_of(format);
        // Of the four formats, rows of 14 and 28 bytes are even already and the pointer leads
        // straight into the frame. Rows of 7 and 21 bytes grow to 8 and 22, so those images lie in
        // another buffer.
        if (outInfo.bytePerLine == rowBytes) {
            EXPECT_EQ(image, frame + 8) << "the stored image itself";
        }
        // The two sides step by their own row lengths, and just the pixel bytes are compared, not
        // the padding.
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(std::memcmp(image + y * outInfo.bytePerLine, frame + 8 + y * rowBytes, rowBytes), 0) << y;
        EXPECT_EQ(static_cast<const char*>(dec.GetFrameHeader()), frame);
        EXPECT_EQ(*static_cast<const char*>(dec.GetFrameFooter()), 'A' + i);
    }
    // The main header's window replaces the frame's: the old frame pointer is not handed out again.
    ASSERT_NE(dec.GetMainHeader(), nullptr);
    EXPECT_EQ(dec.GetFrameHeader(), nullptr);
    // GetFrame reads the current frame again, which is frame 0 after the loop.
    const auto* again = static_cast<const char*>(dec.GetFrame());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(again, expected[0].size()), expected[0]);
}

// One to four bytes a pixel: with a width of 7 this gives two formats with odd rows and two with
// even ones.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Values(QX_PXF_8bppGray, QX_PXF_16bppGray, QX_PXF_24bppRGB, QX_PXF_32bppARGB));

TEST(RoundTripConverted, TheEncoderTurnsAndGraysAndTheDecoderTurnsBackToColour) {
    const int w = 6, h = 4;
    const picture_t source = pattern(w, h, 3, 9);  // 24-bit upright, four-byte rows
    VideoInfo1_st src = record(w, h, QX_PXF_24bppRGB);
    // The picture is stored on its side, so width and height are swapped: 4 wide and 6 high. Each
    // frame has a header of 2 bytes and no footer.
    VideoInfo1_st file = file_record(h, w, QX_PXF_8bppGray, 0, 2, 0);
    file.rotateFlip = 1;  // stored turned: code 1 shows it upright
    const std::wstring path = wpath("converted.fsb");
    encoder_t enc;
    ASSERT_EQ(enc.Open(path.c_str(), &src, &file), TX_ROTATE | TX_CONVERT) << "TX_DISPLAY stays out of the low byte";
    // The source goes in as 24-bit, but the count is that of the stored frame: 2 + 6 * 4 = 26
    // bytes.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(enc.AddFrame(nullptr, const_cast<uint8_t*>(source.data.data()), nullptr), 2 + w * h);
    ASSERT_EQ(enc.Save(nullptr, nullptr), 0);

    // The file holds the gray picture in orientation 1.
    picture_t gray(w, h, 1);
    qx_bitmap_st a = const_cast<picture_t&>(source).bitmap(), b = gray.bitmap();
    ASSERT_EQ(QX_BMP_Convert(&a, &b), 0);
    // The expected bytes are made without the encoder: gray first, then turned by the inverse of
    // code 1, so that showing them with code 1 gives the upright picture.
    const picture_t stored = turn(gray, undo_code(1));
    const std::string bytes = file_bytes(npath("converted.fsb"));
    // Three frames of 26 bytes, 78 in all: no main header and no padding of the rows.
    ASSERT_EQ(bytes.size(), 3u * (2 + w * h));
    // Checks the first frame, whose image starts after the 2 header bytes.
    for (int y = 0; y < stored.height; ++y)
        EXPECT_EQ(bytes.substr(2 + y * stored.width, stored.width),
                  std::string(reinterpret_cast<const char*>(stored.at(0, y)), stored.width));

    // Read back upright in colour.
    decoder_t dec;
    VideoInfo1_st in = file;
    ASSERT_EQ(dec.SetVideoInfo(&in, nullptr), 0);
    ASSERT_EQ(dec.Load(path.c_str()), 0);
    VideoInfo1_st out = record(w, h, QX_PXF_24bppRGB);
    ASSERT_GE(dec.SetVideoInfo(nullptr, &out), 0);
    // Colour is lost in storing, so the expected picture is made from the gray one and not from
    // the source.
    picture_t colour(w, h, 3, 0);
    qx_bitmap_st c = gray.bitmap(), d = colour.bitmap();
    ASSERT_EQ(QX_BMP_Convert(&c, &d), 0);
    VideoInfo1_st outInfo{};
    outInfo.size = sizeof outInfo;
    dec.GetVideoInfo(nullptr, &outInfo);
    for (int i = 0; i < 3; ++i) {
        const auto* image = static_cast<const uint8_t*>(dec.GetCachedFrameImage(i));
        ASSERT_NE(image, nullptr);
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(std::memcmp(image + y * outInfo.bytePerLine, colour.at(0, y), w * 3), 0) << i << " row " << y;
    }
}

TEST(DecoderFiles, FramesBeyondFourGiBAndTheLastFrame) {
    // 1 MiB frames of a sparse file a little over 4 GiB; the bytes written are the frame markers.
    const int side = 1024;
    const uint64_t frameBytes = side * side;
    // 4 GiB holds 4096 of these frames, which makes 4096 to 4098 the frames beyond it.
    const uint64_t frames = 4 * 1024 + 3;
    const std::string path = npath("huge.fsb");
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Sets the length without writing data; what is not written reads as zero. The 100 bytes
        // extra are less than a frame.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(frames * frameBytes + 100)), 0);
        // An offset cut to 32 bits would turn frame 4097 into frame 1, which holds zeros. The
        // markers tell them apart: 4097 is 0x1001, so its first byte is 0x01 and its last 0xFE.
        for (uint64_t f : {uint64_t(4097), frames - 1}) {
            const uint8_t first = static_cast<uint8_t>(f), last = static_cast<uint8_t>(~f);
            ASSERT_EQ(::pwrite(fd, &first, 1, static_cast<off_t>(f * frameBytes)), 1);
            ASSERT_EQ(::pwrite(fd, &last, 1, static_cast<off_t>(f * frameBytes + frameBytes - 1)), 1);
        }
        ::close(fd);
    }
    {
        // The inner scope destroys the decoder before the file is removed.
        decoder_t dec;
        const std::wstring wide(path.begin(), path.end());
        // Load2 takes the size and format as arguments, so no in record is needed; the frames have
        // neither header nor footer.
        ASSERT_EQ(dec.Load2(wide.c_str(), side, side, QX_PXF_8bppGray), 0);
        VideoInfo1_st got{};
        got.size = sizeof got;
        dec.GetVideoInfo(&got, nullptr);
        EXPECT_EQ(got.frameCount, static_cast<int>(frames)) << "the trailing 100 bytes are no frame";
        for (uint64_t f : {uint64_t(4097), frames - 1}) {
            const auto* image = static_cast<const uint8_t*>(dec.GetCachedFrameImage(static_cast<int>(f)));
            ASSERT_NE(image, nullptr) << f;
            EXPECT_EQ(image[0], static_cast<uint8_t>(f));
            EXPECT_EQ(image[frameBytes - 1], static_cast<uint8_t>(~f));
        }
        // A position beyond the end is moved to the last frame, 4098.
        EXPECT_EQ(dec.SetPosition(static_cast<int>(frames) + 5), static_cast<int>(frames) - 1);
    }
    std::filesystem::remove(path);
}

TEST(DecoderFiles, CountsAndPositions) {
    // 2 + 4 * 2 + 2 = 12 bytes a frame, after a main header of 10. The 30 bytes in the first case
    // are two frames and a rest of 6, which is dropped. Without one whole frame, Load refuses the
    // file.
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
        std::ofstream(npath("count.fsb"), std::ios::binary) << std::string(c.bytes, 'x');
        decoder_t dec;
        ASSERT_EQ(dec.SetVideoInfo(&rec, nullptr), 0);
        EXPECT_EQ(dec.Load(wpath("count.fsb").c_str()), c.result) << c.what;
        // After a good Load this is position 0; after a failed one GetPosition returns the status
        // of that Load.
        EXPECT_EQ(dec.GetPosition(), c.result) << c.what;
    }
    decoder_t missing;
    missing.SetVideoInfo(&rec, nullptr);
    // A missing file gives the same code as one without a whole frame.
    EXPECT_EQ(static_cast<uint32_t>(missing.Load(wpath("missing.fsb").c_str())), 0xC0010009u);

    std::ofstream(npath("ten.fsb"), std::ios::binary) << std::string(10 + 12 * 10, 'y');
    decoder_t dec;
    dec.SetVideoInfo(&rec, nullptr);
    ASSERT_EQ(dec.Load(wpath("ten.fsb").c_str()), 0);
    // Load already reads the first frame, so one parse is counted before any frame is asked for.
    EXPECT_EQ(dec.metaLoads, 1);
    EXPECT_EQ(dec.SetPosition(-5), 0);
    EXPECT_EQ(dec.SetPosition(99), 9);
    dec.GetFrame();
    dec.GetFrame();
    // The position moved to frame 9, so the first GetFrame reads it and the second gets the same
    // frame without a new parse.
    EXPECT_EQ(dec.metaLoads, 2) << "a frame is read and parsed once however often it is asked for";
    EXPECT_EQ(dec.GetBufferingPos(), -1);

    VideoInfo1_st out = rec;
    // Frames 3 to 6. Positions stay numbers of the file, not of the range, and are moved into it:
    // 0 becomes 3 and 9 becomes 6.
    out.firstFrame = 3, out.frameCount = 4;
    ASSERT_GE(dec.SetVideoInfo(nullptr, &out), 0);
    EXPECT_EQ(dec.SetPosition(0), 3);
    EXPECT_EQ(dec.SetPosition(9), 6);
    // The range asks for frames 8 to 12, but the file ends at 9.
    out.firstFrame = 8, out.frameCount = 5;
    ASSERT_GE(dec.SetVideoInfo(nullptr, &out), 0);
    EXPECT_EQ(dec.SetPosition(99), 9) << "the out range is cut at the end of the file";
    qx_rectT_st<int> clip;
    EXPECT_EQ(dec.GetVideoOutClip(&clip), 0);
    EXPECT_TRUE(clip.x == 0 && clip.y == 0 && clip.width == 4 && clip.height == 2);
}

// A decoder whose frames cannot be read: Load reports it and closes the file.
struct unreadable_decoder_t : decoder_t {
    // Load fetches the first frame through this virtual call, so the override makes it fail on a
    // file that is otherwise good.
    void* GetFrame() override { return nullptr; }
};

TEST(DecoderStatus, EveryCode) {
    VideoInfo1_st rec = file_record(4, 2, QX_PXF_8bppGray, 0, 0, 0);
    std::ofstream(npath("four.fsb"), std::ios::binary) << std::string(32, 'z');
    VideoInfo1_st small = rec;
    // One byte below the smallest size accepted, 52.
    small.size = 51;
    VideoInfo1_st noSize = record(0, 0, QX_PXF_8bppGray);
    VideoInfo1_st badFormat = rec;
    badFormat.pixelFormat = 1;

    decoder_t fresh;  // nothing loaded: width, height and format 0
    EXPECT_EQ(static_cast<uint32_t>(fresh.Load(nullptr)), 0xC0000016u);
    // The refusals of a short record share their low part; the part above it tells the in record
    // (0) from the out record (1).
    EXPECT_EQ(static_cast<uint32_t>(fresh.GetVideoInfo(&small, nullptr)), 0xC000000Cu);
    VideoInfo1_st filled = rec;
    EXPECT_EQ(static_cast<uint32_t>(fresh.GetVideoInfo(&filled, &small)), 0xC001000Cu);
    EXPECT_EQ(filled.frameCount, -1) << "the in record is filled before the out record is refused";
    EXPECT_EQ(static_cast<uint32_t>(fresh.SetVideoInfo(&small, nullptr)), 0xC000000Cu);
    EXPECT_EQ(static_cast<uint32_t>(fresh.SetVideoInfo(nullptr, &small)), 0xC001000Cu);
    EXPECT_EQ(static_cast<uint32_t>(fresh.SetVideoInfo(nullptr, &noSize)), 0xC0020016u);
    EXPECT_EQ(static_cast<uint32_t>(fresh.SetVideoInfo(nullptr, &badFormat)), 0xC0030016u);
    EXPECT_EQ(static_cast<uint32_t>(fresh.GetVideoOutClip(nullptr)), 0xC0000016u);
    const std::wstring longPath(300, L'a');
    EXPECT_EQ(static_cast<uint32_t>(fresh.Load(longPath.c_str())), 0xC0000016u) << "never a cut path";

    // Initialize() sets up records of 56 bytes, but 52 are accepted and must be the limit for
    // writing as well.
    VideoInfo1_st size52 = rec;
    size52.size = 52;
    decoder_t dec;
    ASSERT_EQ(dec.SetVideoInfo(&size52, nullptr), 0) << "52 bytes is a whole record";
    ASSERT_EQ(dec.Load(wpath("four.fsb").c_str()), 0);
    VideoInfo1_st turned = rec;
    turned.rotateFlip = 9;
    EXPECT_EQ(static_cast<uint32_t>(dec.SetVideoInfo(nullptr, &turned)), 0xFF14FFF5u)
        << "the transcoder's refusal of the out record, passed on as subject 4";
    EXPECT_EQ(dec.GetVideoInfo(&size52, nullptr), 0);
    EXPECT_EQ(size52.size, 52u) << "no more is written than the record declares";

    unreadable_decoder_t broken;
    broken.SetVideoInfo(&rec, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(broken.Load(wpath("four.fsb").c_str())), 0xC0020005u);
    // The failed Load stays visible through GetPosition.
    EXPECT_EQ(static_cast<uint32_t>(broken.GetPosition()), 0xC0020005u);
}

TEST(CodecLog, FailureLinesNameTheFile) {
    // Errors go to the debugger output, where the capture object picks them up while it lives. The
    // mask is set back to 0 below so that later tests do not log.
    ConsoleLog_Init2(QX_LOG_ERROR | QX_LOG_TO_DEBUGGER);
    std::string lines;
    {
        qx_test::debug_capture_ct capture;
        decoder_t dec;
        VideoInfo1_st rec = file_record(4, 2, QX_PXF_8bppGray, 0, 0, 0);
        dec.SetVideoInfo(&rec, nullptr);
        // The line names the frame size the decoder worked with: 4 x 2 gray pixels are 8 bytes.
        dec.Load(wpath("absent.fsb").c_str());
        std::ofstream(npath("taken.fsb")) << "x";
        encoder_t enc;
        enc.Open(wpath("new.fsb").c_str(), &rec, &rec);
        // taken.fsb exists, so the rename is refused, and the line shows both the old and the
        // wanted name.
        enc.Save(wpath("taken.fsb").c_str(), nullptr);
        enc.Open(wpath("no/folder.fsb").c_str(), &rec, &rec);
        // Read before the capture object goes out of scope.
        lines = capture.joined();
    }
    ConsoleLog_Init2(0);
    // The (2) in the last piece is ENOENT: the folder does not exist.
    for (const char* expected : {"absent.fsb\") no frame of 8 bytes", "new.fsb\" -> \"", "taken.fsb\") File exists",
                                 "@ CBaseEncoder.Open() cannot open the file!", "no/folder.fsb\") (2) "})
        EXPECT_NE(lines.find(expected), std::string::npos) << expected << " in\n" << lines;
}

TEST(EncoderFiles, ZeroHeaderFrameBufferPiecesAndRename) {
    VideoInfo1_st rec = file_record(4, 2, QX_PXF_8bppGray, 16, 8, 4);
    const picture_t image = pattern(4, 2, 1, 1, 4);
    encoder_t enc;
    ASSERT_GE(enc.Open(wpath("a.fsb").c_str(), &rec, &rec), 0);
    // Null header and footer still take up their place in the file, filled with zeros, so the
    // frame counts 20 bytes.
    EXPECT_EQ(enc.AddFrame(nullptr, const_cast<uint8_t*>(image.data.data()), nullptr), 12 + 8);
    // Save with a path renames the open file: a.fsb is gone afterwards and b.fsb holds the data.
    ASSERT_EQ(enc.Save(wpath("b.fsb").c_str(), nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(npath("a.fsb")));
    const std::string bytes = file_bytes(npath("b.fsb"));
    ASSERT_EQ(bytes.size(), 16u + 20u);
    // 16 bytes of main header and 8 of frame header come before the image, which starts at byte
    // 24.
    EXPECT_EQ(bytes.substr(0, 24), std::string(24, '\0')) << "zero main header and zero frame header";
    EXPECT_EQ(bytes.substr(24, 8), std::string(reinterpret_cast<const char*>(image.data.data()), 8));

    // A file at the target is never replaced: the new file keeps its own name.
    std::ofstream(npath("taken.fsb")) << "keep";
    ASSERT_GE(enc.Open(wpath("c.fsb").c_str(), &rec, &rec), 0);
    EXPECT_GT(enc.AddFrame(nullptr, const_cast<uint8_t*>(image.data.data()), nullptr), 0);
    EXPECT_EQ(static_cast<uint32_t>(enc.Save(wpath("taken.fsb").c_str(), nullptr)), 0xC0020011u);  // EEXIST
    EXPECT_EQ(file_bytes(npath("taken.fsb")), "keep");
    // The refused rename costs no data: 16 + 20 bytes are still there under the first name.
    EXPECT_EQ(file_bytes(npath("c.fsb")).size(), 36u);

    // Rewriting the main header mid-way keeps the frames and goes on at the end.
    ASSERT_GE(enc.Open(wpath("d.fsb").c_str(), &rec, &rec), 0);
    enc.AddFrame(nullptr, const_cast<uint8_t*>(image.data.data()), nullptr);
    const std::string header(16, 'H');
    // The header is written at the start of the file, after which the write position has to return
    // to the end; otherwise the next frame would overwrite the first. The size of 16 + 2 * 20 and
    // the header bytes check both.
    EXPECT_EQ(enc.SetMainHeader(const_cast<char*>(header.data())), 0);
    enc.AddFrame(nullptr, const_cast<uint8_t*>(image.data.data()), nullptr);
    EXPECT_EQ(enc.Save(nullptr, nullptr), 0);
    const std::string d = file_bytes(npath("d.fsb"));
    EXPECT_EQ(d.size(), 16u + 2 * 20u);
    EXPECT_EQ(d.substr(0, 16), header);
}

TEST(EncoderStatus, EveryCode) {
    VideoInfo1_st rec = file_record(4, 2, QX_PXF_8bppGray, 0, 0, 0);
    const picture_t image = pattern(4, 2, 1, 1, 4);
    encoder_t enc;
    EXPECT_EQ(static_cast<uint32_t>(enc.Open(nullptr, &rec, &rec)), 0xC0000016u);
    EXPECT_EQ(static_cast<uint32_t>(enc.OpenEx(nullptr, nullptr)), 0xC0000016u);
    EXPECT_EQ(static_cast<uint32_t>(enc.Open(wpath("no/such/folder.fsb").c_str(), &rec, &rec)), 0xC0010000u);
    EXPECT_EQ(static_cast<uint32_t>(enc.OpenEx(wpath("no/such/folder.fsb").c_str(), nullptr)), 0xC0010000u);
    // No file is open at this point, since the Open calls above were refused.
    EXPECT_EQ(static_cast<uint32_t>(enc.Save(nullptr, nullptr)), 0xC0000002u);
    EXPECT_EQ(static_cast<uint32_t>(enc.AddFrame(nullptr, nullptr, nullptr)), 0xC0000002u);

    VideoInfo1_st noMain = rec;
    // -1 stands for a size that was not given. The decoder's base takes that as no header for
    // frames, but the encoder refuses it for the main header.
    noMain.mainHeaderSize = -1;
    EXPECT_EQ(static_cast<uint32_t>(enc.Open(wpath("e.fsb").c_str(), &rec, &noMain)), 0xC0020016u);
    VideoInfo1_st noWidth = rec;
    noWidth.width = 0;
    EXPECT_EQ(static_cast<uint32_t>(enc.Open(wpath("e.fsb").c_str(), &noWidth, &rec)), 0xFF03FFFEu)
        << "the transcoder's refusal of the source record, as subject 3";
    EXPECT_EQ(static_cast<uint32_t>(enc.AddFrame(nullptr, const_cast<uint8_t*>(image.data.data()), nullptr)),
              0xFF41FFFFu)
        << "a refused Open writes no frame";
    VideoInfo1_st small = rec;
    small.size = 51;
    EXPECT_EQ(static_cast<uint32_t>(enc.GetVideoInfo(&small, nullptr)), 0xC000000Cu);
    EXPECT_EQ(static_cast<uint32_t>(enc.GetVideoInfo(nullptr, &small)), 0xC001000Cu);

    VideoInfo1_st gray16 = rec;
    // The formats differ, so AddFrame has to convert and the missing image is refused there,
    // before anything is written.
    gray16.pixelFormat = QX_PXF_16bppGray;
    ASSERT_GE(enc.Open(wpath("e.fsb").c_str(), &rec, &gray16), 0);
    EXPECT_EQ(static_cast<uint32_t>(enc.AddFrame(nullptr, nullptr, nullptr)), 0xFF01FFFFu)
        << "no image to convert, as subject 1";

    // Writes to a full device fail with ENOSPC (0x1C) once more than the stream buffer goes out.
    const std::wstring full = L"/dev/full";
    // Larger than the stream buffer, so the write fails while this piece is being written and not
    // at a later flush.
    const int big = 1 << 16;
    const std::vector<uint8_t> block(big);
    // The part of the code above the errno names the piece that failed: 0 main header, 2 frame
    // header, 3 image, 4 footer.
    struct {
        int mainHeader, header, footer;
        uint32_t code;
    } cases[] = {{big, 0, 0, 0xC000001C}, {0, big, 0, 0xC002001C}, {0, 0, 0, 0xC003001C}, {0, 0, big, 0xC004001C}};
    for (const auto& c : cases) {
        // With a big header or footer the image is 4 x 2, small enough to stay in the buffer;
        // otherwise it is 65536 x 1. In the first case the image is big too, but the main header
        // goes out before it and fails first.
        VideoInfo1_st f = file_record(c.header || c.footer ? 4 : big, c.header || c.footer ? 2 : 1,
                                      QX_PXF_8bppGray, c.mainHeader, c.header, c.footer);
        ASSERT_GE(enc.Open(full.c_str(), &f, &f), 0);
        EXPECT_EQ(static_cast<uint32_t>(enc.AddFrame(nullptr, const_cast<uint8_t*>(block.data()), nullptr)), c.code);
        enc.Close();
    }
    VideoInfo1_st f = file_record(4, 2, QX_PXF_8bppGray, big, 0, 0);
    ASSERT_GE(enc.Open(full.c_str(), &f, &f), 0);
    // Here the main header fails while Save rewrites it, which has a code of its own: 1 in place
    // of the 0 from AddFrame.
    EXPECT_EQ(static_cast<uint32_t>(enc.Save(nullptr, const_cast<uint8_t*>(block.data()))), 0xC001001Cu);
}

TEST(CodecBase, FrameSizeAndPieces) {
    // Opens up the protected record and frame pointer, so the arithmetic can be tested without a
    // file.
    struct codec_t : CBaseCodec {
        void set(const VideoInfo1_st& v, unsigned char* frame) { m_videoInfo = v, m_frame = frame; }
        const VideoInfo1_st& info() const { return m_videoInfo; }
    } codec;
    codec.Initialize();
    EXPECT_EQ(codec.info().size, 56u);
    EXPECT_EQ(codec.info().frameHeaderSize, -1);
    VideoInfo1_st v = file_record(5, 3, QX_PXF_24bppRGB, 0, 0, 6);
    // A row length of 0 asks GetFrameSize to work it out: 5 * 3 = 15, rounded up to 16. It also
    // stores the result in the record, so it has to run before the image and footer are located.
    v.bytePerLine = 0;
    unsigned char frame[64] = {};
    codec.set(v, frame);
    EXPECT_EQ(codec.GetFrameSize(), 16 * 3 + 6) << "15 bytes rounded up to even";
    EXPECT_EQ(codec.info().bytePerLine, 16);
    EXPECT_EQ(codec.GetFrameHeader(), nullptr);
    EXPECT_EQ(codec.GetFrameImage(), frame);
    // No header, so the image starts at the frame and the footer follows after 3 rows of 16 bytes,
    // at 48.
    EXPECT_EQ(codec.GetFrameFooter(), frame + 48);
    v.frameHeaderSize = -1;  // not given: counts as no header
    v.frameFooterSize = -1;
    codec.set(v, frame);
    // The -1 sizes must not enter the sum, which would give 46 instead of 48.
    EXPECT_EQ(codec.GetFrameSize(), 48);
    EXPECT_EQ(codec.GetFrameImage(), frame);
    EXPECT_EQ(codec.GetFrameFooter(), nullptr);
}

}  // namespace
