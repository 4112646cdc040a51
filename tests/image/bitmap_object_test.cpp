// qx_bitmap_ct ownership states and av_yuv422_ct conversion.
#include <qx/image/bitmap_object.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Allocate reports the size of the block it holds, not of the image just asked for, so the result
// can be larger than the new geometry needs. Callers must take the image size from the descriptor
// fields.
TEST(BitmapObject, AllocateReusesAndNeverShrinks) {
    qx_bitmap_ct b;
    EXPECT_EQ(b.IsAllocated(), 0);
    // A line takes 640 * 3 = 1920 bytes, already a multiple of four, and 480 lines make 921600.
    EXPECT_EQ(b.Allocate(640, 480, 24, 0, nullptr), 921600);
    EXPECT_EQ(b.bytePerLine, 1920);
    uint8_t* first = b.data;
    EXPECT_EQ(b.Allocate(640, 480, 24, 0, nullptr), 921600);
    EXPECT_EQ(b.data, first);
    // The smaller image needs 960 * 240 = 230400 bytes, which fit in the held 921600, so the block
    // stays and its full capacity is returned.
    EXPECT_EQ(b.Allocate(320, 240, 24, 0, nullptr), 921600);
    EXPECT_EQ(b.data, first);
    EXPECT_EQ(b.width, 320);
    EXPECT_EQ(b.bytePerLine, 960);
    // The end pointer follows the current image, not the end of the larger block.
    EXPECT_EQ(b.dataEnd, b.data + 960 * 240);
    // A zero width is no error: the result is 0 and the held block is released.
    EXPECT_EQ(b.Allocate(0, 240, 24, 0, nullptr), 0);
    EXPECT_EQ(b.IsAllocated(), 0);
    EXPECT_EQ(b.data, nullptr);
}

TEST(BitmapObject, AllocateCopiesInitAndRefusesImpossibleSizes) {
    std::vector<uint8_t> init(12);
    for (size_t i = 0; i < init.size(); ++i) init[i] = static_cast<uint8_t>(i + 1);
    qx_bitmap_ct b;
    // With alignment 0 a line of three bytes is padded to four, so init must hold 3 * 4 = 12 bytes
    // in that padded layout.
    ASSERT_EQ(b.Allocate(3, 3, 8, 0, init.data()), 12);
    EXPECT_EQ(0, std::memcmp(b.data, init.data(), 12));
    // A reused larger buffer copies only the new image's bytes from init (an exact-size block here).
    std::vector<uint8_t> small(4, 9);
    ASSERT_EQ(b.Allocate(1, 1, 8, 0, small.data()), 12);
    EXPECT_EQ(b.data[0], 9);
    // 70000 * 4 * 70000 is far beyond what an int can report. The refusal also costs the object
    // its old 12-byte block.
    EXPECT_EQ(b.Allocate(70000, 70000, 32, 0, nullptr), QX_IMG_ERR_SIZE);
    EXPECT_EQ(b.IsAllocated(), 0);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.Allocate(-3, 3, 8, 0, nullptr), QX_IMG_ERR_SIZE);
}

// Copy construction, construction from a descriptor and assignment share the pixels without owning
// them, so the owner has to outlive its copies.
TEST(BitmapObject, CopiesAreViews) {
    qx_bitmap_ct owner;
    ASSERT_GT(owner.Allocate(8, 8, 8, 0, nullptr), 0);
    owner.Clear(0x42);
    {
        qx_bitmap_ct copy(owner);
        EXPECT_EQ(copy.IsAllocated(), 0);
        EXPECT_EQ(copy.data, owner.data);
        qx_bitmap_ct fromSt(static_cast<const qx_bitmap_st*>(owner));
        EXPECT_EQ(fromSt.IsAllocated(), 0);
        qx_bitmap_ct assigned;
        ASSERT_GT(assigned.Allocate(2, 2, 8, 0, nullptr), 0);
        assigned = owner;  // releases its own buffer, then views
        EXPECT_EQ(assigned.IsAllocated(), 0);
        EXPECT_EQ(assigned.data, owner.data);
        copy.Free();  // a view keeps its descriptor
        EXPECT_EQ(copy.data, owner.data);
    }
    EXPECT_EQ(owner.data[63], 0x42);  // still alive after the views went
    // On an owner, unlike on a view, Free releases the pixels and resets the descriptor too.
    owner.Free();
    EXPECT_EQ(owner.data, nullptr);
    EXPECT_EQ(owner.width, 0);
}

TEST(BitmapObject, MovesCarryOwnership) {
    std::vector<qx_bitmap_ct> frames;
    for (int i = 0; i < 20; ++i) {  // the vector grows: elements move, buffers must survive
        frames.emplace_back();
        ASSERT_GT(frames.back().Allocate(4, 4, 8, 0, nullptr), 0);
        frames.back().Clear(i);
    }
    for (int i = 0; i < 20; ++i) {
        // A growth step that copied would leave views on blocks freed with the old elements. The
        // 16 (4 * 4 bytes) shows that the element still owns its block.
        EXPECT_EQ(frames[i].IsAllocated(), 16);
        EXPECT_EQ(frames[i].data[15], i);
    }
    qx_bitmap_ct taken(std::move(frames[3]));
    EXPECT_EQ(taken.IsAllocated(), 16);
    EXPECT_EQ(frames[3].IsAllocated(), 0);
    EXPECT_EQ(frames[3].data, nullptr);
    // The moved pixels came from frames[3], so the value 3 must now appear where 4 was.
    frames[4] = std::move(taken);  // frames[4]'s own buffer is released, the moved one kept
    EXPECT_EQ(frames[4].data[0], 3);
    EXPECT_EQ(taken.data, nullptr);

    av_yuv422_ct a;
    // Four pixels at two bytes make an 8-byte line, and two lines make 16.
    ASSERT_EQ(a.avAllocate(4, 2), 16);
    av_yuv422_ct b(std::move(a));
    EXPECT_EQ(b.IsAllocated(), 16);
    EXPECT_EQ(a.IsAllocated(), 0);
}

TEST(BitmapObject, AllocateOnAViewNeverWritesTheViewedMemory) {
    std::vector<uint8_t> foreign(64, 0x11);
    qx_bitmap_ct v;
    // SetInfo only describes the memory. The 4x4 image requested next would fit in these 64 bytes,
    // so a reuse test that looked at size alone would hand out foreign memory.
    v.SetInfo(8, 8, 8, 8, foreign.data());
    ASSERT_EQ(v.Allocate(4, 4, 8, 0, nullptr), 16);
    EXPECT_NE(v.data, foreign.data());
    v.Clear(0);
    for (uint8_t byte : foreign) EXPECT_EQ(byte, 0x11);
}

TEST(BitmapObject, AttachDetach) {
    qx_bitmap_st raw{};
    ASSERT_GT(QX_BMP_Alloc(&raw, 4, 4, 24, 0), 0);
    {
        qx_bitmap_ct a;
        EXPECT_EQ(a.Attach(&raw), 0);
        // IsAllocated tells three states apart: a positive capacity for an owner, 0 for a view or
        // an empty object, and -1 for an attached descriptor.
        EXPECT_EQ(a.IsAllocated(), -1);
        a.Free();  // attached: descriptor dropped, buffer kept
        EXPECT_EQ(a.data, nullptr);
        // Free ended the attachment, so it is made again to let the destructor meet an attached
        // buffer.
        a.Attach(&raw);
    }  // the destructor does not free an attached buffer
    // Clearing through the raw descriptor writes to the pixels after the object is gone, which
    // needs the buffer to be still alive.
    EXPECT_EQ(QX_BMP_Clear(&raw, 1), 0);

    qx_bitmap_ct owner;
    ASSERT_EQ(owner.Allocate(4, 2, 8, 1, nullptr), 8);
    qx_bitmap_st out{};
    EXPECT_EQ(owner.Detach(nullptr), QX_IMG_ERR_NULL);
    // Detach hands over the block and returns its size. The object stays behind as a view of the
    // same pixels, so it must not use them once the new owner has freed them.
    EXPECT_EQ(owner.Detach(&out), 8);
    EXPECT_EQ(owner.IsAllocated(), 0);
    EXPECT_EQ(out.data, owner.data);
    EXPECT_EQ(out.dataEnd, out.data + 8);
    QX_BMP_Free(&out);  // the caller owns it now
    QX_BMP_Free(&raw);
}

TEST(BitmapObject, SettersAndPixelFormat) {
    uint8_t buf[256];
    qx_bitmap_ct b;
    // Five pixels need 15 bytes, and alignment 0 rounds the line up to 16.
    EXPECT_EQ(b.SetInfo2(5, 2, QX_PXF_24bppRGB, 0, buf), 0);
    EXPECT_EQ(b.bytePerLine, 16);
    EXPECT_EQ(b.GetPixelFormat(), QX_PXF_24bppRGB);
    // Depth 9 needs two bytes a pixel and shares the 16-bit gray code, while 17 and 0 match no
    // format.
    const struct {
        int bpp;
        qx_pixelFormat_et code;
    } formats[] = {{8, QX_PXF_8bppGray},  {9, QX_PXF_16bppGray},  {16, QX_PXF_16bppGray},
                   {24, QX_PXF_24bppRGB}, {32, QX_PXF_32bppARGB}, {17, QX_PXF_Undefined},
                   {0, QX_PXF_Undefined}};
    for (const auto& f : formats) {
        b.SetInfo(1, 1, f.bpp, 4, buf);
        EXPECT_EQ(b.GetPixelFormat(), f.code) << f.bpp;
    }
    b.SetInfo(4, 4, 8, 4, buf);
    // The geometry is kept and the end recomputed: 16 + 4 lines * 4 bytes = 32.
    EXPECT_EQ(b.ChangeBuffer(buf + 16), 0);
    EXPECT_EQ(b.data, buf + 16);
    EXPECT_EQ(b.dataEnd, buf + 32);
    EXPECT_EQ(b.width, 4);
}

TEST(BitmapObject, SetClip) {
    std::vector<uint8_t> buf(10 * 12);
    qx_bitmap_st src{};
    QX_BMP_SetInfo(&src, 10, 10, 8, 12, buf.data());
    qx_bitmap_ct v;
    const qx_rect_st r{5, 5, 100, 100};
    // The rectangle is cut to the source: from 5, only 5 of the 100 columns and rows remain.
    EXPECT_EQ(v.SetClip(&src, &r), 0);
    EXPECT_EQ(v.width, 5);
    EXPECT_EQ(v.height, 5);
    EXPECT_EQ(v.data, buf.data() + 5 * 12 + 5);
    // A clipped view keeps the source's 12-byte lines although a row now has five pixels, so the
    // end is counted in whole source lines.
    EXPECT_EQ(v.dataEnd, v.data + 5 * 12);
    EXPECT_EQ(QX_BMP_Verify(v), 0);
    EXPECT_EQ(r.width, 100);  // the caller's rectangle stays
    // This rectangle starts beyond the 10x10 source, so nothing is left and the descriptor comes
    // out empty.
    const qx_rect_st outside{20, 20, 3, 3};
    qx_bitmap_ct miss(&src, &outside);
    EXPECT_EQ(miss.width, 0);
    EXPECT_EQ(miss.data, nullptr);
    EXPECT_EQ(v.SetClip(nullptr, &r), QX_IMG_ERR_NULL);
    EXPECT_EQ(v.SetClip(&src, nullptr), QX_IMG_ERR_NULL);
    EXPECT_EQ(v.width, 5);  // unchanged by the refused calls
}

// A subclass that takes its memory elsewhere: every allocation path goes through its slots.
class CountingBitmap : public qx_bitmap_ct {
public:
    // Free has to be called here: once the base destructor runs, virtual calls no longer reach
    // this class and the release would go uncounted.
    ~CountingBitmap() override { Free(); }
    int allocs = 0, frees = 0;
    bool fail = false;

protected:
    int AllocBitmap(int w, int h, int bpp, int align) override {
        // Counted before the failure switch, so a refused attempt counts as well.
        ++allocs;
        return fail ? QX_IMG_ERR_NOMEM : qx_bitmap_ct::AllocBitmap(w, h, bpp, align);
    }
    void FreeBitmap() override {
        ++frees;
        qx_bitmap_ct::FreeBitmap();
    }
};

TEST(BitmapObject, AllocationGoesThroughTheVirtualSlots) {
    CountingBitmap b;
    ASSERT_EQ(b.Allocate(4, 4, 8, 0, nullptr), 16);
    // 64 bytes do not fit in the held 16, so the block is replaced: a second allocation and the
    // first release.
    ASSERT_EQ(b.Allocate(8, 8, 8, 0, nullptr), 64);
    EXPECT_EQ(b.allocs, 2);
    EXPECT_EQ(b.frees, 1);
    b.fail = true;
    // The old 64-byte block is given up even though its replacement fails, which leaves the object
    // empty.
    EXPECT_EQ(b.Allocate(16, 16, 8, 0, nullptr), QX_IMG_ERR_NOMEM);
    EXPECT_EQ(b.IsAllocated(), 0);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.frees, 2);
}

// Integer BT.601 studio range, written out for one pixel pair.
void yuyvModel(const uint8_t* p0, const uint8_t* p1, uint8_t out[4]) {
    // Pixels are stored blue first, then green, then red.
    const int b0 = p0[0], g0 = p0[1], r0 = p0[2], b1 = p1[0], g1 = p1[1], r1 = p1[2];
    // Adding 128 before the shift rounds to nearest. White gives (220 * 255 + 128) >> 8 = 219,
    // plus 16 is 235.
    out[0] = static_cast<uint8_t>(((66 * r0 + 129 * g0 + 25 * b0 + 128) >> 8) + 16);
    // Both chroma values come from the first pixel alone. The weights add up to zero, so gray
    // gives 128. Negative sums must round down: red gives -9562 >> 8 = -38, hence 90.
    out[1] = static_cast<uint8_t>(((-38 * r0 - 74 * g0 + 112 * b0 + 128) >> 8) + 128);
    out[2] = static_cast<uint8_t>(((66 * r1 + 129 * g1 + 25 * b1 + 128) >> 8) + 16);
    out[3] = static_cast<uint8_t>(((112 * r0 - 94 * g0 - 18 * b0 + 128) >> 8) + 128);
}

TEST(Yuv422, SpotValues) {
    const struct {
        uint32_t bgr;
        uint8_t yuyv[4];
    } cases[] = {
        {0xFFFFFF, {235, 128, 235, 128}},
        {0x000000, {16, 128, 16, 128}},
        {0xFF0000, {82, 90, 82, 240}},
        {0x00FF00, {144, 54, 144, 34}},
        {0x0000FF, {41, 240, 41, 110}},
    };
    for (int bpp : {24, 32}) {
        for (const auto& c : cases) {
            qx_bitmap_ct rgb;
            ASSERT_GT(rgb.Allocate(2, 1, bpp, 0, nullptr), 0);
            rgb.Clear(static_cast<int>(c.bgr));
            // The target starts empty, so the conversion has to size it.
            av_yuv422_ct yuv;
            ASSERT_EQ(yuv.avConvertFrom(rgb), 0);
            EXPECT_EQ(yuv.GetPixelFormat(), QX_PXF_16bppGray);
            EXPECT_EQ(0, std::memcmp(yuv.data, c.yuyv, 4)) << std::hex << c.bgr << " " << bpp;
        }
    }
}

TEST(Yuv422, AllocateAndOddWidths) {
    av_yuv422_ct yuv;
    // An odd width is rounded up to a whole pair: three pixels take two 4-byte groups.
    EXPECT_EQ(yuv.avAllocate(3, 1), 8);
    EXPECT_EQ(yuv.bytePerLine, 8);
    EXPECT_EQ(yuv.bitPerPixel, 16);
    for (int width : {1, 3, 15, 17}) {
        qx_bitmap_ct rgb;
        ASSERT_GT(rgb.Allocate(width, 2, 24, 0, nullptr), 0);
        // The widest image has 2 * 52 = 104 bytes, and with an odd step no value repeats within
        // 256, so a misplaced read shows up.
        for (int i = 0; i < rgb.bytePerLine * 2; ++i) rgb.data[i] = static_cast<uint8_t>(i * 37 + 11);
        ASSERT_EQ(yuv.avConvertFrom(rgb), 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; x += 2) {
                const uint8_t* p0 = rgb.data + y * rgb.bytePerLine + 3 * x;
                // The last pixel of an odd row has no partner and is paired with itself, which
                // repeats its luma.
                const uint8_t* p1 = x + 1 < width ? p0 + 3 : p0;
                uint8_t expected[4];
                yuyvModel(p0, p1, expected);
                EXPECT_EQ(0, std::memcmp(yuv.data + y * yuv.bytePerLine + 2 * x, expected, 4)) << width << " at " << x;
            }
    }
}

TEST(Yuv422, FailureCodes) {
    av_yuv422_ct yuv;
    EXPECT_EQ(yuv.avConvertFrom(nullptr), QX_IMG_ERR_NULL);
    qx_bitmap_ct gray;
    gray.Allocate(4, 4, 8, 0, nullptr);
    EXPECT_EQ(yuv.avConvertFrom(gray), QX_IMG_ERR_FORMAT);
    qx_bitmap_ct rgb;
    rgb.Allocate(3, 2, 24, 0, nullptr);
    std::vector<uint8_t> tight(12);
    yuv.avSetInfo(3, 2, 6, tight.data());  // one group short for the odd last pixel
    // The target already has the right size, so the conversion reports its unsuitable layout
    // instead of replacing the buffer.
    EXPECT_EQ(yuv.avConvertFrom(rgb), QX_IMG_ERR_LINE);
    yuv.avSetInfo(3, 2, 8, tight.data());
    yuv.dataEnd -= 1;
    // The check has to come before the first write: two lines of 8 bytes would not fit in the
    // 12-byte vector.
    EXPECT_EQ(yuv.avConvertFrom(rgb), QX_IMG_ERR_BUFFER);
    yuv.avSetInfo(3, 2, 8, nullptr);  // a size query's descriptor: verifies, but has no pixels
    EXPECT_EQ(yuv.avConvertFrom(rgb), QX_IMG_ERR_NULL);
}

}  // namespace
