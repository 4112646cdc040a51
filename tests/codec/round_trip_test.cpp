// CBaseEncoder writes frame-store files and CBaseDecoder reads them back byte for byte, for each
// pixel format and with a conversion on each side; files beyond 4 GiB are read at their far end.
#include "codec_files.h"

#include <qx/image/convert.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace codec_test;

// The parameter is a pixel format code. bytes_of turns it into 1 to 4 bytes per pixel, and the
// expected sizes follow from that.
class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, HeadersImagesAndFootersComeBackByteForByte) {
    const int format = GetParam();
    const int w = 7, h = 5, frames = 4;
    // The last three numbers are the main header, frame header and frame footer sizes, and the
    // strings built below must have exactly these lengths.
    VideoInfo1_st rec = file_record(w, h, format, 16, 8, 4);
    // Seven pixels give rows of 7, 14, 21 or 28 bytes. Rows padded to four bytes would be 8, 16,
    // 24 and 28, so an odd width exposes padding in all formats but the 32-bit one.
    rec.bytePerLine = w * bytes_of(format);  // the frames handed over have exact rows as well
    const std::string mainHeader(16, 'M');
    const std::wstring path = wpath("round.fsb");
    std::vector<std::string> expected;
    {
        encoder_t enc;
        ASSERT_GE(enc.Open(path.c_str(), &rec, &rec), 0);
        VideoInfo1_st fileInfo{};
        fileInfo.size = sizeof fileInfo;
        ASSERT_EQ(enc.GetVideoInfo(nullptr, &fileInfo), 0);
        const int rowBytes = fileInfo.bytePerLine;
        EXPECT_EQ(rowBytes, w * bytes_of(format)) << "file rows are exact";
        for (int i = 0; i < frames; ++i) {
            // Passing rowBytes gives the picture rows without padding, so its whole vector can be
            // joined into the expected bytes. The frame index as seed makes the frames differ from
            // one another.
            picture_t image = pattern(w, h, bytes_of(format), i, rowBytes);
            std::string header(8, static_cast<char>('a' + i)), footer(4, static_cast<char>('A' + i));
            // The result counts header, image and footer: for 8-bit gray that is 8 + 7 * 5 + 4 =
            // 47 bytes.
            EXPECT_EQ(enc.AddFrame(header.data(), image.data.data(), footer.data()), 12 + rowBytes * h);
            expected.push_back(header + std::string(image.data.begin(), image.data.end()) + footer);
        }
        EXPECT_EQ(enc.Save(nullptr, const_cast<char*>(mainHeader.data())), 1) << "the main header is rewritten";
    }
    // The encoder's scope has ended here, so the file is read after its writer is gone.
    decoder_t dec;
    VideoInfo1_st in = rec;
    in.bytePerLine = w * bytes_of(format);
    ASSERT_EQ(dec.SetVideoInfo(&in, nullptr), 0);
    ASSERT_EQ(dec.Load(path.c_str()), 0);
    VideoInfo1_st got{};
    got.size = sizeof got;
    ASSERT_EQ(dec.GetVideoInfo(&got, nullptr), 0);
    EXPECT_EQ(got.frameCount, frames);
    EXPECT_EQ(std::string(static_cast<const char*>(dec.GetMainHeader()), 16), mainHeader);
    // Going backwards makes each step seek to an earlier offset instead of reading on. It also
    // leaves frame 0 as the current one, which the GetFrame check after the loop relies on.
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
        // With equal row lengths nothing has to be re-laid, so the image pointer must lie inside
        // the frame, just past its 8 header bytes. Otherwise the contents alone are compared.
        if (outInfo.bytePerLine == rowBytes) {
            EXPECT_EQ(image, frame + 8) << "the stored image itself";
        }
        // Each side advances by its own row length, and the comparison stops at the stored row's
        // pixels, so padding in the delivered rows is not looked at.
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(std::memcmp(image + y * outInfo.bytePerLine, frame + 8 + y * rowBytes, rowBytes), 0) << y;
        EXPECT_EQ(static_cast<const char*>(dec.GetFrameHeader()), frame);
        EXPECT_EQ(*static_cast<const char*>(dec.GetFrameFooter()), 'A' + i);
    }
    // The main header's window replaces the frame's: the old frame pointer is not handed out again.
    ASSERT_NE(dec.GetMainHeader(), nullptr);
    EXPECT_EQ(dec.GetFrameHeader(), nullptr);
    // GetFrame takes no index and fetches the current frame again, which is frame 0 after the
    // loop.
    const auto* again = static_cast<const char*>(dec.GetFrame());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(again, expected[0].size()), expected[0]);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Values(QX_PXF_8bppGray, QX_PXF_16bppGray, QX_PXF_24bppRGB, QX_PXF_32bppARGB));

TEST(RoundTripConverted, TheEncoderTurnsAndGraysAndTheDecoderTurnsBackToColour) {
    const int w = 6, h = 4;
    const picture_t source = pattern(w, h, 3, 9);  // 24-bit upright, four-byte rows
    VideoInfo1_st src = record(w, h, QX_PXF_24bppRGB);
    // Code 1 exchanges the sides, so the upright 6 x 4 picture is described as 4 x 6 in the file.
    VideoInfo1_st file = file_record(h, w, QX_PXF_8bppGray, 0, 2, 0);
    file.rotateFlip = 1;  // stored turned: code 1 shows it upright
    const std::wstring path = wpath("converted.fsb");
    encoder_t enc;
    ASSERT_EQ(enc.Open(path.c_str(), &src, &file), TX_ROTATE | TX_CONVERT) << "TX_DISPLAY stays out of the low byte";
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(enc.AddFrame(nullptr, const_cast<uint8_t*>(source.data.data()), nullptr), 2 + w * h);
    // Without a main header to rewrite the result is 0, whereas the test above gets 1.
    ASSERT_EQ(enc.Save(nullptr, nullptr), 0);

    // The file holds the gray picture in orientation 1.
    picture_t gray(w, h, 1);
    // The expected gray picture comes from the library's own converter, so this test checks the
    // layout and the turn, not the gray formula.
    qx_bitmap_st a = const_cast<picture_t&>(source).bitmap(), b = gray.bitmap();
    ASSERT_EQ(QX_BMP_Convert(&a, &b), 0);
    const picture_t stored = turn(gray, undo_code(1));
    const std::string bytes = file_bytes(npath("converted.fsb"));
    // Each frame is 2 header bytes and 24 gray pixels, so three make 78 bytes and leave no room
    // for row padding.
    ASSERT_EQ(bytes.size(), 3u * (2 + w * h));
    // The rows of the first frame are compared, starting after its 2 header bytes.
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
    picture_t colour(w, h, 3, 0);
    // The expected colour is made from the gray picture and not from the source, since the file no
    // longer holds the colours.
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
    // Frame 4096 starts exactly at 4 GiB, so frames 4097 and 4098 lie beyond it. An offset cut to
    // 32 bits would turn 4097 into frame 1, which holds zeros.
    const uint64_t frames = 4 * 1024 + 3;
    const std::string path = npath("huge.fsb");
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Extending by ftruncate leaves a hole that reads as zeros, so hardly any disk space is
        // used.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(frames * frameBytes + 100)), 0);
        for (uint64_t f : {uint64_t(4097), frames - 1}) {
            // Both markers are nonzero and so differ from the hole: frame 4097 is 0x1001 and gets
            // 0x01 at its start and 0xFE at its end.
            const uint8_t first = static_cast<uint8_t>(f), last = static_cast<uint8_t>(~f);
            ASSERT_EQ(::pwrite(fd, &first, 1, static_cast<off_t>(f * frameBytes)), 1);
            ASSERT_EQ(::pwrite(fd, &last, 1, static_cast<off_t>(f * frameBytes + frameBytes - 1)), 1);
        }
        ::close(fd);
    }
    {
        decoder_t dec;
        // Each byte is widened on its own, which keeps the path intact as long as it is ASCII.
        const std::wstring wide(path.begin(), path.end());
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
        // A position past the end is clamped to the last frame: 4104 becomes 4098.
        EXPECT_EQ(dec.SetPosition(static_cast<int>(frames) + 5), static_cast<int>(frames) - 1);
    }
    std::filesystem::remove(path);
}

}  // namespace
