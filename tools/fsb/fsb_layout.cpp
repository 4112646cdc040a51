/*
 * Works out how a frame-store file is laid out and how many whole frames it holds. read_layout
 * starts from the record at the head of the file, if there is a plausible one, puts the given
 * options over it and passes the result to check. Only then does it compute the row length, the
 * frame size and the frame count, because that arithmetic relies on the ranges check has enforced.
 * The two format lookups share one table, and check uses an empty name as its sign of an unknown
 * format.
 */
#include "fsb_layout.h"

#include <qx/image/bitmap.h>

#include <climits>
#include <cstring>
#include <fstream>

namespace qx_fsb {

namespace {

constexpr int kLargestSide = 16384;
constexpr int kLargestPiece = 16 << 20;  // bytes of a frame header or footer, or of a main header

struct format_name_st {
    const char* name;
    int code;
};
// Searched in both directions, so no code may be 0 and no name empty: those are the answers for
// "not found".
constexpr format_name_st kFormats[] = {
    {"gray8", QX_PXF_8bppGray}, {"gray16", QX_PXF_16bppGray}, {"bgr24", QX_PXF_24bppRGB}, {"bgra32", QX_PXF_32bppARGB}};

// The record a self-describing file starts with, or empty.
std::optional<VideoInfo1_st> own_record(std::ifstream& in, uint64_t fileSize) {
    if (fileSize < static_cast<uint64_t>(kLayoutRecordBytes))
        return std::nullopt;
    VideoInfo1_st v{};
    // The bytes go straight into the struct, so the file must have the field order and byte order
    // of this machine.
    in.read(reinterpret_cast<char*>(&v), kLayoutRecordBytes);
    // Both sizes must fit, as a file without a record may start with any bytes at all.
    if (!in || v.size != static_cast<uint32_t>(kLayoutRecordBytes) || v.mainHeaderSize < kLayoutRecordBytes)
        return std::nullopt;
    return v;
}

// Tests whether a value was given, not whether it is zero: a main header of 0 on the command line
// replaces the file's.
template <class T> void take(std::optional<T> given, T& field) {
    if (given)
        field = *given;
}

// Returns the end of the sentence "the layout gives ...", or an empty string when every field is
// in range.
std::string check(const VideoInfo1_st& v) {
    if (v.width < 1 || v.height < 1 || v.width > kLargestSide || v.height > kLargestSide)
        return "a picture of " + std::to_string(v.width) + "x" + std::to_string(v.height) + " pixels";
    if (pixel_format_name(v.pixelFormat).empty())
        return "an unknown pixel format";
    if (v.rotateFlip < 0 || v.rotateFlip > 7)
        return "an orientation code outside 0..7";
    for (int piece : {v.mainHeaderSize, v.frameHeaderSize, v.frameFooterSize})
        if (piece < 0 || piece > kLargestPiece)
            return "a header or footer of " + std::to_string(piece) + " bytes";
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(v.frameRate >= 0.0f && v.frameRate <= 1000.0f))
        return "a frame rate outside 0..1000";
    return {};
}

}  // namespace

int pixel_format_named(const std::string& name) {
    for (const format_name_st& f : kFormats)
        if (name == f.name)
            return f.code;
    return 0;
}

std::string pixel_format_name(int pixelFormat) {
    for (const format_name_st& f : kFormats)
        if (pixelFormat == f.code)
            return f.name;
    return {};
}

std::optional<VideoInfo1_st> read_layout(const std::string& path, const layout_options_st& o, std::string& error) {
    // Opened at the end so that tellg gives the file size; own_record then needs the position back
    // at 0.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = path + ": cannot be opened";
        return std::nullopt;
    }
    const uint64_t fileSize = static_cast<uint64_t>(in.tellg());
    in.seekg(0);
    std::optional<VideoInfo1_st> own = own_record(in, fileSize);
    VideoInfo1_st v = own.value_or(VideoInfo1_st{});
    v.size = sizeof v;
    take(o.width, v.width);
    take(o.height, v.height);
    take(o.pixelFormat, v.pixelFormat);
    take(o.mainHeader, v.mainHeaderSize);
    take(o.frameHeader, v.frameHeaderSize);
    take(o.frameFooter, v.frameFooterSize);
    take(o.rate, v.frameRate);
    if (!own && !(o.width && o.height && o.pixelFormat)) {
        error = path + ": the file does not describe its layout; give --size WxH and --format";
        return std::nullopt;
    }
    if (const std::string problem = check(v); !problem.empty()) {
        error = path + ": the layout gives " + problem;
        return std::nullopt;
    }
    // Rows are exact unless the file's own record says they are longer.
    const int exact = QX_PXF_GetBytePerLine(v.pixelFormat, v.width, 1);
    // The record's longer rows hold only for its own width and format. If exact rows are 300 bytes
    // and the record says 304, 304 is kept, but with a width or format from the command line it is
    // 300.
    v.bytePerLine = own && !o.width && !o.pixelFormat && v.bytePerLine >= exact ? v.bytePerLine : exact;
    const uint64_t frame = static_cast<uint64_t>(v.frameHeaderSize) + static_cast<uint64_t>(v.bytePerLine) * v.height +
                           static_cast<uint64_t>(v.frameFooterSize);
    // The comparison keeps the unsigned subtraction from wrapping. Bytes after the last whole
    // frame are ignored: 1000 bytes with a main header of 100 and frames of 400 give 2 frames.
    const uint64_t frames = fileSize < static_cast<uint64_t>(v.mainHeaderSize) ? 0 : (fileSize - v.mainHeaderSize) / frame;
    if (frames == 0 || frames > INT32_MAX || frame > INT32_MAX) {
        error = path + ": " + std::to_string(fileSize) + " bytes hold no frame of " + std::to_string(frame) +
                " bytes behind a main header of " + std::to_string(v.mainHeaderSize);
        return std::nullopt;
    }
    // Whatever the record says about its frames is replaced by what the file size allows.
    v.firstFrame = 0;
    v.frameCount = static_cast<int>(frames);
    return v;
}

}  // namespace qx_fsb
