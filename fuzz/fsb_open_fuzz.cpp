// Fuzz target of frame-store file opening: the input is a file layout and the file's bytes. Every
// frame the file is said to hold must be readable to its last byte, whatever the sizes, through
// fsb_file_ct and through CBaseDecoder (with a conversion to 24-bit upright pictures).
//
// Input: main header size (4 bytes, little-endian, any value), frame size (4 bytes, any value),
// then width, height, format, orientation, frame header and frame footer size (one byte each;
// the two sizes signed, so "not given" occurs), then the file's contents.
#include <qx/codec/base_decoder.h>
#include <qx/support/fsb_file.h>

#include "fuzz_support.h"

#include <cstdint>
#include <string>

namespace {

constexpr size_t kLayoutBytes = 14;

uint32_t read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Reads the first and last byte of a block the library says is mapped.
volatile uint8_t g_sink;
void touch(const void* p, size_t bytes) {
    if (!p || bytes == 0)
        return;
    g_sink = static_cast<const uint8_t*>(p)[0];
    g_sink = static_cast<const uint8_t*>(p)[bytes - 1];
}

struct decoder_t : CBaseDecoder {
    decoder_t() { Initialize(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kLayoutBytes)
        return 0;
    const uint32_t headerSize = read32(data), frameSize = read32(data + 4);
    const uint8_t* layout = data + 8;
    const uint8_t* contents = data + kLayoutBytes;
    const size_t fileSize = size - kLayoutBytes;
    const fuzz_scratch_file_ct scratch(".fsb");
    scratch.write(contents, fileSize);
    const std::wstring path(scratch.path().begin(), scratch.path().end());

    fsb_file_ct file;
    const int frames = file.OpenRead(path.c_str(), headerSize, frameSize);
    if (frames > 0) {
        fuzz_check(static_cast<uint64_t>(headerSize) + static_cast<uint64_t>(frames) * frameSize <= fileSize);
        touch(file.GetHeaderBuffer(), headerSize);
        for (int i = frames - 1; i >= 0; --i)
            touch(file.GetFrameBuffer(i, (i & 1) != 0), frameSize);
        fuzz_check(file.GetFrameBuffer(frames, false) == nullptr);
    } else {
        fuzz_check(file.IsOpened() == (frames == 0 && fileSize > 0 ? 1 : 0));
    }

    static const int kFormats[] = {QX_PXF_8bppGray, QX_PXF_16bppGray, QX_PXF_24bppRGB, QX_PXF_32bppARGB};
    VideoInfo1_st in{};
    in.size = sizeof in;
    in.width = layout[0] % 16;
    in.height = layout[1] % 16;
    in.pixelFormat = kFormats[layout[2] & 3];
    in.rotateFlip = layout[3] & 7;
    in.mainHeaderSize = static_cast<int32_t>(headerSize % 64) - (layout[2] & 0x80 ? 64 : 0);
    in.frameHeaderSize = static_cast<int8_t>(layout[4]);
    in.frameFooterSize = static_cast<int8_t>(layout[5]);
    in.frameCount = -1;
    decoder_t decoder;
    decoder.SetVideoInfo(&in, nullptr);
    if (decoder.Load(path.c_str()) == 0) {
        VideoInfo1_st stored{};
        stored.size = sizeof stored;
        decoder.GetVideoInfo(&stored, nullptr);
        touch(decoder.GetMainHeader(), static_cast<size_t>(stored.mainHeaderSize));
        VideoInfo1_st out = in;
        out.pixelFormat = QX_PXF_24bppRGB;
        out.rotateFlip = 0;
        decoder.SetVideoInfo(nullptr, &out);
        VideoInfo1_st delivered{};
        delivered.size = sizeof delivered;
        decoder.GetVideoInfo(nullptr, &delivered);
        for (int i = 0; i < stored.frameCount; ++i) {
            touch(decoder.GetCachedFrame(i), static_cast<size_t>(decoder.GetFrameSize()));
            touch(decoder.GetFrameImage(), static_cast<size_t>(delivered.bytePerLine) * delivered.height);
        }
    }
    return 0;
}
