// CBaseEncoder: zero headers, frame-buffer pieces, rename on save without replacing a file, each
// status code (write failures on a full device); the frame layout of CBaseCodec.
#include "codec_files.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace codec_test;

// Writes small files through a test encoder and compares their bytes, sizes and names with what
// the records prescribe. The order is Open, then AddFrame for each picture, then Save, which can
// rename the finished file or, given no path, leave it under its own name. Status tests break one
// step at a time, using a device that refuses writes to reach each failing write separately. The
// last test needs no file: it sets the base class's record and frame pointer directly and checks
// the arithmetic that locates header, image and footer.
TEST(EncoderFiles, ZeroHeaderFrameBufferPiecesAndRename) {
    VideoInfo1_st rec = file_record(4, 2, QX_PXF_8bppGray, 16, 8, 4);
    const picture_t image = pattern(4, 2, 1, 1, 4);
    encoder_t enc;
    ASSERT_GE(enc.Open(wpath("a.fsb").c_str(), &rec, &rec), 0);
    // The result counts the whole frame but not the main header: 8 header, 8 image and 4 footer
    // bytes make 20. Null header and footer pointers are allowed.
    EXPECT_EQ(enc.AddFrame(nullptr, const_cast<uint8_t*>(image.data.data()), nullptr), 12 + 8);
    ASSERT_EQ(enc.Save(wpath("b.fsb").c_str(), nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(npath("a.fsb")));
    const std::string bytes = file_bytes(npath("b.fsb"));
    ASSERT_EQ(bytes.size(), 16u + 20u);
    EXPECT_EQ(bytes.substr(0, 24), std::string(24, '\0')) << "zero main header and zero frame header";
    // The image starts at 24, behind 16 bytes of main header and 8 of frame header.
    EXPECT_EQ(bytes.substr(24, 8), std::string(reinterpret_cast<const char*>(image.data.data()), 8));

    // A file at the target is never replaced: the new file keeps its own name.
    std::ofstream(npath("taken.fsb")) << "keep";
    ASSERT_GE(enc.Open(wpath("c.fsb").c_str(), &rec, &rec), 0);
    EXPECT_GT(enc.AddFrame(nullptr, const_cast<uint8_t*>(image.data.data()), nullptr), 0);
    EXPECT_EQ(static_cast<uint32_t>(enc.Save(wpath("taken.fsb").c_str(), nullptr)), 0xC0020011u);  // EEXIST
    EXPECT_EQ(file_bytes(npath("taken.fsb")), "keep");
    // The refused rename loses no data: 16 + 20 bytes are complete under the first name.
    EXPECT_EQ(file_bytes(npath("c.fsb")).size(), 36u);

    // Rewriting the main header mid-way keeps the frames and goes on at the end.
    ASSERT_GE(enc.Open(wpath("d.fsb").c_str(), &rec, &rec), 0);
    enc.AddFrame(nullptr, const_cast<uint8_t*>(image.data.data()), nullptr);
    const std::string header(16, 'H');
    // The write position must go back to the end afterwards. If it stayed behind the header, the
    // second frame would overwrite the first and the file would have 36 bytes instead of 56.
    EXPECT_EQ(enc.SetMainHeader(const_cast<char*>(header.data())), 0);
    enc.AddFrame(nullptr, const_cast<uint8_t*>(image.data.data()), nullptr);
    // A null header here leaves the one written by SetMainHeader in place.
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
    // Without an open file both calls stop with the same code, before their null arguments matter.
    EXPECT_EQ(static_cast<uint32_t>(enc.Save(nullptr, nullptr)), 0xC0000002u);
    EXPECT_EQ(static_cast<uint32_t>(enc.AddFrame(nullptr, nullptr, nullptr)), 0xC0000002u);

    VideoInfo1_st noMain = rec;
    // The file record must give its main header size; -1 means not given and is refused, while 0
    // is a valid size.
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
    // Going from 8 to 16 bits forces a conversion, which needs a source image, so the null pointer
    // is caught there.
    gray16.pixelFormat = QX_PXF_16bppGray;
    ASSERT_GE(enc.Open(wpath("e.fsb").c_str(), &rec, &gray16), 0);
    EXPECT_EQ(static_cast<uint32_t>(enc.AddFrame(nullptr, nullptr, nullptr)), 0xFF01FFFFu)
        << "no image to convert, as subject 1";

    // Writes to a full device fail with ENOSPC (0x1C) once more than the stream buffer goes out.
    const std::wstring full = L"/dev/full";
    // 65536 bytes do not fit in the stream buffer, so the piece of this size is the one whose
    // write reaches the device and fails.
    const int big = 1 << 16;
    const std::vector<uint8_t> block(big);
    struct {
        int mainHeader, header, footer;
        uint32_t code;
    } cases[] = {{big, 0, 0, 0xC000001C}, {0, big, 0, 0xC002001C}, {0, 0, 0, 0xC003001C}, {0, 0, big, 0xC004001C}};
    for (const auto& c : cases) {
        // With a large header or footer the image is only 4 x 2, and its 8 bytes stay in the
        // buffer, so the failure belongs to the large piece. Otherwise the image itself is 65536 x
        // 1 bytes.
        VideoInfo1_st f = file_record(c.header || c.footer ? 4 : big, c.header || c.footer ? 2 : 1,
                                      QX_PXF_8bppGray, c.mainHeader, c.header, c.footer);
        // Open succeeds even on the full device; the failure first shows in AddFrame.
        ASSERT_GE(enc.Open(full.c_str(), &f, &f), 0);
        EXPECT_EQ(static_cast<uint32_t>(enc.AddFrame(nullptr, const_cast<uint8_t*>(block.data()), nullptr)), c.code);
        enc.Close();
    }
    VideoInfo1_st f = file_record(4, 2, QX_PXF_8bppGray, big, 0, 0);
    ASSERT_GE(enc.Open(full.c_str(), &f, &f), 0);
    // With no frame added, the main header passed to Save is the only large write, and it has a
    // code of its own.
    EXPECT_EQ(static_cast<uint32_t>(enc.Save(nullptr, const_cast<uint8_t*>(block.data()))), 0xC001001Cu);
}

TEST(CodecBase, FrameSizeAndPieces) {
    struct codec_t : CBaseCodec {
        // Gives the test access to the protected record and frame pointer. The frame is only
        // pointed to, so the piece getters return addresses inside the caller's array.
        void set(const VideoInfo1_st& v, unsigned char* frame) { m_videoInfo = v, m_frame = frame; }
        const VideoInfo1_st& info() const { return m_videoInfo; }
    } codec;
    codec.Initialize();
    EXPECT_EQ(codec.info().size, 56u);
    EXPECT_EQ(codec.info().frameHeaderSize, -1);
    VideoInfo1_st v = file_record(5, 3, QX_PXF_24bppRGB, 0, 0, 6);
    v.bytePerLine = 0;
    unsigned char frame[64] = {};
    codec.set(v, frame);
    // The row size of 0 asks for it to be worked out: 5 pixels of 3 bytes are 15, rounded up to
    // 16, and 16 * 3 + 6 gives 54. The result is also stored in the record, as the next check
    // shows.
    EXPECT_EQ(codec.GetFrameSize(), 16 * 3 + 6) << "15 bytes rounded up to even";
    EXPECT_EQ(codec.info().bytePerLine, 16);
    // A piece of size 0 yields null rather than a pointer to the next piece, and the image then
    // starts at the frame's first byte.
    EXPECT_EQ(codec.GetFrameHeader(), nullptr);
    EXPECT_EQ(codec.GetFrameImage(), frame);
    EXPECT_EQ(codec.GetFrameFooter(), frame + 48);
    v.frameHeaderSize = -1;  // not given: counts as no header
    v.frameFooterSize = -1;
    codec.set(v, frame);
    EXPECT_EQ(codec.GetFrameSize(), 48);
    EXPECT_EQ(codec.GetFrameImage(), frame);
    EXPECT_EQ(codec.GetFrameFooter(), nullptr);
}

}  // namespace
