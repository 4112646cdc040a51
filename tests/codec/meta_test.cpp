// The telemetry classes over our own footer layout: the names and values texts, the record of a
// frame with its geometric fields mapped between stored and requested pictures, the frame dump,
// and the footer parser's refusals.
#include "codec_files.h"
#include "../support/log_capture.h"

#include <qx/codec/meta_names.h>
#include <qx/codec/std_meta_info.h>
#include <qx/support/trace.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

using namespace codec_test;
namespace fs = std::filesystem;

// Writes telemetry into frame footers through the encoder, reads it back through decoders and
// compares it as a record, as text and as a hex dump. A record passed to AddFrameEx is serialized
// into the footer, with its geometric fields scaled whenever the picture is resized; on the way
// back the decoder parses the footer of the current position and scales them again. Each file must
// be saved before a decoder loads it, and the decoder takes its in record before Load and its out
// record after. Variants without a metadata object, and a parser used alone, cover the refusals.
struct meta_decoder_t : CStdMetaDecoder {
    meta_decoder_t() { Initialize(); }
    using CBaseDecoderEx::getPropertyNames;
};
struct meta_encoder_t : CStdMetaEncoder {
    meta_encoder_t() { Initialize(); }
};
// A decoder without a metadata object.
struct bare_decoder_t : CBaseDecoderEx {
    bare_decoder_t() { Initialize(); }
    // Null is a permitted answer: the decoder then reports the position it knows by itself and an
    // error for the rest.
    metaInfo_it* getMetaInfo() override { return nullptr; }
};
struct bare_encoder_t : CBaseEncoderEx {
    bare_encoder_t() { Initialize(); }
    metaInfo_it* getMetaInfo() override { return nullptr; }
};

constexpr int kGray = QX_PXF_8bppGray;

// Telemetry with every field set, geometric fields inside a `w` x `h` upright picture.
StdMetaInfo_st telemetry(int frame, int w, int h) {
    // Zeroed first, so that fields not set below have a definite value when records are compared.
    StdMetaInfo_st info{};
    info.flags = QX_META_ALL;
    info.missionTime = 1000 + frame;
    info.frameId = frame;
    info.processId = 77;
    info.latitude = 37.5665f;
    info.longitude = 126.978f;
    info.altitude = 512.25f;
    info.slantRange = 1500.5f;
    info.heading = 90.0f;
    info.pitch = -1.5f;
    info.yaw = 3.25f;
    info.roll = 0.125f;
    info.gimbalPitch = -45.0f;
    info.gimbalYaw = 10.0f;
    info.version = 3;
    info.status = 1;
    info.mode = 2;
    // For an 8 x 6 picture this gives the region 2,2,4,3 and the designation 4,3. They are whole
    // numbers that survive being doubled and halved without rounding.
    info.roi = {2, 2, w / 2, h / 2};
    info.designation = {w / 2, h / 2};
    info.targetSize = {4, 2};
    info.result[0] = {0, 0};
    // The far corner lies at width and height themselves, one past the last pixel, so mapping is
    // tested at the very edge too.
    info.result[1] = {w, h};
    info.result[2] = {2, 4};
    for (int i = 0; i < QX_META_RESERVED; ++i)
        info.reserved[i] = 0.5f * i;
    return info;
}

// Compares raw bytes, so every field must match exactly, with no tolerance for floating-point
// values.
bool same(const StdMetaInfo_st& a, const StdMetaInfo_st& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Prints only the flags and some of the geometric fields. Two records that differ elsewhere, say
// in altitude, give the same text although the comparison failed.
std::string describe(const StdMetaInfo_st& m) {
    std::ostringstream out;
    out << "flags " << std::hex << m.flags << std::dec << " roi " << m.roi.x << ',' << m.roi.y << ',' << m.roi.width << ','
        << m.roi.height << " designation " << m.designation.x << ',' << m.designation.y << " size " << m.targetSize.width
        << ',' << m.targetSize.height << " result2 " << m.result[1].x << ',' << m.result[1].y;
    return out.str();
}

// A file of `frames` frames with telemetry, written through the encoder from `source` frames.
void write_file(const std::wstring& path, const VideoInfo1_st& source, const VideoInfo1_st& file, int frames,
                int uprightW, int uprightH) {
    // A failed ASSERT returns from this helper only; the calling test goes on and then fails at
    // its own checks.
    meta_encoder_t enc;
    ASSERT_GE(enc.Open(path.c_str(), &source, &file), 0);
    for (int i = 0; i < frames; ++i) {
        picture_t image = pattern(source.width, source.height, 1, i);
        // The coordinates refer to the upright source picture, so callers pass its upright size
        // rather than the stored one.
        StdMetaInfo_st info = telemetry(i, uprightW, uprightH);
        ASSERT_GT(enc.AddFrameEx(image.data.data(), &info), 0) << i;
    }
    ASSERT_GE(enc.Save(nullptr, nullptr), 0);
}

TEST(MetaNames, TheTextHas34LinesAnd314Characters) {
    const std::wstring names = qx_metaPropertyNames();
    EXPECT_EQ(names.size(), 314u);
    // Newlines stand between lines and not after the last, so 34 lines have 33 of them.
    EXPECT_EQ(std::count(names.begin(), names.end(), L'\n'), QX_META_NAME_LINES - 1);
    EXPECT_EQ(names.substr(0, 8), L"< \uC601\uC0C1\uC815\uBCF4 >");
    EXPECT_NE(names.find(L"\nLongigude\n"), std::wstring::npos);
    EXPECT_EQ(names.substr(names.size() - 10), L"\uC0AC\uC5C5\uBCC4 \uD2B9\uC218\uD56D\uBAA9 >");
}

TEST(MetaNames, GetMetaNamesCopiesWhatFitsAndAlwaysReturnsTheLength) {
    meta_decoder_t dec;
    // The size counts the terminating null: 10 leaves room for 9 characters, 314 loses the last
    // one, and 315 is the smallest that holds the whole text.
    struct case_st {
        int size;
        std::size_t copied;  // characters expected in the buffer, or npos when nothing is written
    } const cases[] = {{10, 9}, {1, 0}, {314, 313}, {315, 314}, {1024, 314}, {0, std::wstring::npos}, {-1, std::wstring::npos}};
    for (const case_st& c : cases) {
        // The filler shows whether anything was written. For sizes 0 and -1 not even a terminator
        // may appear.
        std::wstring buffer(1100, L'#');
        EXPECT_EQ(dec.GetMetaNames(buffer.data(), c.size), 314) << c.size;
        if (c.copied == std::wstring::npos) {
            EXPECT_EQ(buffer, std::wstring(1100, L'#')) << c.size;
        } else {
            EXPECT_EQ(std::wstring(buffer.c_str()), std::wstring(qx_metaPropertyNames(), c.copied)) << c.size;
        }
    }
    // A null buffer is a way to ask for the length; one more than the result is the size to
    // allocate.
    EXPECT_EQ(dec.GetMetaNames(nullptr, 100), 314);
}

// Encoder from a source of orientation `a`, file of orientation `b` at twice the size (so the
// transcoder resizes and the fields are mapped), decoder back to the source's record: the record
// comes back equal, and the file holds it in the file's picture.
class MetaRoundTrip : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(MetaRoundTrip, GeometricFieldsAreMappedThereAndBack) {
    const auto [a, b] = GetParam();
    const int w = 8, h = 6;
    // Odd orientations include a quarter turn, so the upright picture has its sides swapped: with
    // a = 1, a stored 8 x 6 picture is 6 x 8 upright.
    const int uprightW = a & 1 ? h : w, uprightH = a & 1 ? w : h;
    // The fourth argument of record is the orientation, whereas file_record takes the main header
    // size in that place.
    const VideoInfo1_st source = record(w, h, kGray, a, 0, QX_STD_META_BYTES);
    const VideoInfo1_st file =
        record(b & 1 ? 2 * uprightH : 2 * uprightW, b & 1 ? 2 * uprightW : 2 * uprightH, kGray, b, 0, QX_STD_META_BYTES);
    const std::wstring path = wpath("meta.fsb");
    write_file(path, source, file, 3, uprightW, uprightH);

    meta_decoder_t stored;  // the file as it is: no conversion, so no mapping
    VideoInfo1_st in = file;
    ASSERT_EQ(stored.SetVideoInfo(&in, nullptr), 0);
    ASSERT_EQ(stored.Load(path.c_str()), 0);
    meta_decoder_t back;  // the out record is taken once the file is loaded
    ASSERT_EQ(back.SetVideoInfo(&in, nullptr), 0);
    ASSERT_EQ(back.Load(path.c_str()), 0);
    // The flags are bits of one number, so at least TX_RESIZE also admits results where a turn is
    // combined with the resize.
    ASSERT_GE(back.SetVideoInfo(nullptr, &source), TX_RESIZE);
    for (int i = 0; i < 3; ++i) {
        const StdMetaInfo_st expected = telemetry(i, uprightW, uprightH);
        StdMetaInfo_st inFile{}, returned{};
        // Both decoders are moved before either exports, as the export describes the decoder's
        // current position.
        stored.SetPosition(i);  // the record follows the position without a frame read in between
        back.SetPosition(i);
        ASSERT_EQ(stored.ExportStdMetaInfo(&inFile), 0);
        ASSERT_EQ(back.ExportStdMetaInfo(&returned), 0);
        // Equality here alone would also hold if neither side mapped anything; the checks on the
        // stored record below rule that out.
        EXPECT_TRUE(same(returned, expected)) << "frame " << i << ": " << describe(returned) << " for "
                                              << describe(expected);
        // In the file's upright picture, twice the size, every coordinate is doubled.
        EXPECT_EQ(inFile.roi.x, 2 * expected.roi.x);
        EXPECT_EQ(inFile.roi.width, 2 * expected.roi.width);
        EXPECT_EQ(inFile.designation.y, 2 * expected.designation.y);
        EXPECT_EQ(inFile.targetSize.height, 2 * expected.targetSize.height);
        // The far corner of an 8 x 6 upright picture is stored as 16 x 12, so x goes from 8 to 16.
        EXPECT_EQ(inFile.result[1].x, 2 * expected.result[1].x);
        // Fields that are not picture coordinates pass through unchanged.
        EXPECT_EQ(inFile.latitude, expected.latitude);
    }
}

// Range excludes its upper end, so each side runs through orientations 0 to 7, giving 64 pairs.
INSTANTIATE_TEST_SUITE_P(EveryOrientationPair, MetaRoundTrip,
                         ::testing::Combine(::testing::Range(0, 8), ::testing::Range(0, 8)));

TEST(MetaExport, APureTurnLeavesTheFieldsInStoredPictureCoordinates) {
    const int w = 8, h = 6;
    // Starts at 1, since orientation 0 is already upright and would not need a turn.
    for (int stored = 1; stored < 8; ++stored) {
        const VideoInfo1_st file = record(w, h, kGray, stored, 0, QX_STD_META_BYTES);
        const std::string name = "turn" + std::to_string(stored) + ".fsb";
        // Source and file records are the same, so nothing is converted and the coordinates go
        // into the footer as given.
        write_file(wpath(name), file, file, 1, w, h);
        meta_decoder_t dec;
        VideoInfo1_st in = file;
        const VideoInfo1_st upright = record(stored & 1 ? h : w, stored & 1 ? w : h, kGray, 0, 0, QX_STD_META_BYTES);
        ASSERT_EQ(dec.SetVideoInfo(&in, nullptr), 0);
        ASSERT_EQ(dec.Load(wpath(name).c_str()), 0);
        // The result must be exactly TX_ROTATE: a resize as well would bring the field mapping
        // into play.
        ASSERT_EQ(dec.SetVideoInfo(nullptr, &upright), TX_ROTATE) << stored;
        StdMetaInfo_st info{};
        ASSERT_EQ(dec.ExportStdMetaInfo(&info), 0);
        // With orientation 1 the delivered picture is 6 x 8, yet the far corner still reads 8,6,
        // as in the stored picture. A caller who draws these fields has to turn them itself.
        EXPECT_TRUE(same(info, telemetry(0, w, h))) << stored << ": " << describe(info);
    }
}

TEST(MetaExport, RefusalsAndThePositionWithoutAMetadataObject) {
    meta_decoder_t dec;
    EXPECT_EQ(static_cast<uint32_t>(dec.ExportStdMetaInfo(nullptr)), 0xC0000016u);
    EXPECT_EQ(dec.GetRawMetadata(nullptr, 0), -999);
    const VideoInfo1_st file = record(4, 4, kGray, 0, 0, QX_STD_META_BYTES);
    write_file(wpath("bare.fsb"), file, file, 2, 4, 4);
    bare_decoder_t bare;
    VideoInfo1_st in = file;
    ASSERT_EQ(bare.SetVideoInfo(&in, nullptr), 0);
    ASSERT_EQ(bare.Load(wpath("bare.fsb").c_str()), 0);
    bare.SetPosition(1);
    StdMetaInfo_st info;
    // Filled with a non-zero pattern, so that the zero latitude below proves the export cleared
    // the record.
    std::memset(&info, 0xAB, sizeof info);
    // The call fails and still fills the record: the frame number comes from the position, and the
    // flags mark it as the only valid field.
    EXPECT_EQ(static_cast<uint32_t>(bare.ExportStdMetaInfo(&info)), 0xC0010016u);
    EXPECT_EQ(info.flags, uint32_t{QX_META_FRAME_ID});
    EXPECT_EQ(info.frameId, 1);
    EXPECT_EQ(info.latitude, 0.0f);
    EXPECT_STREQ(bare.GetName(), L"CBaseDecoderEx");
    EXPECT_STREQ(dec.GetName(), L"CStdMetaDecoder");
}

TEST(MetaImport, FailuresCarryTheirSubjects) {
    const VideoInfo1_st noFooter = record(4, 4, kGray, 0, 0, 8);  // a footer too small for the record
    const VideoInfo1_st withFooter = record(4, 4, kGray, 0, 0, QX_STD_META_BYTES);
    picture_t image = pattern(4, 4, 1, 0);
    StdMetaInfo_st info = telemetry(0, 4, 4);
    struct case_st {
        const char* name;
        CBaseEncoderEx* encoder;
        const VideoInfo1_st* file;
        StdMetaInfo_st* info;
        uint32_t code;
    };
    // Each case has its own encoder, so a file left open by one cannot affect the next; the last
    // is never opened.
    meta_encoder_t small, nullInfo;
    bare_encoder_t bare;
    meta_encoder_t closed;
    const case_st cases[] = {
        {"null record", &nullInfo, &withFooter, nullptr, 0xC0000016u},
        {"no metadata object", &bare, &withFooter, &info, 0xC0100016u},
        {"footer too small", &small, &noFooter, &info, 0xC120000Cu},
        {"nothing open: no frame buffer to serialize into", &closed, nullptr, &info, 0xC0200016u},
    };
    for (const case_st& c : cases) {
        // A null file record marks the case that must skip Open.
        if (c.file) {
            ASSERT_GE(c.encoder->Open(wpath(std::string(c.name) + ".fsb").c_str(), c.file, c.file), 0) << c.name;
        }
        // The low 16 bits keep the kind of error and the upper ones tell where it arose. A short
        // footer ends in 000C here just as when Serialize is called directly.
        EXPECT_EQ(static_cast<uint32_t>(c.encoder->AddFrameEx(image.data.data(), c.info)), c.code) << c.name;
    }
}

TEST(MetaValues, OneLinePerNamesLineWithTheValuesThatAreSet) {
    const VideoInfo1_st file = record(8, 6, kGray, 0, 0, QX_STD_META_BYTES);
    write_file(wpath("values.fsb"), file, file, 1, 8, 6);
    meta_decoder_t dec;
    VideoInfo1_st in = file;
    ASSERT_EQ(dec.SetVideoInfo(&in, nullptr), 0);
    ASSERT_EQ(dec.Load(wpath("values.fsb").c_str()), 0);
    wchar_t text[QX_META_TEXT_CHARS];
    const int length = dec.GetMetaValues(text, QX_META_TEXT_CHARS);
    // Lines that hold a heading or a blank in the names text are empty here, so line n of one text
    // belongs to line n of the other. The 33 newlines match those of the names, and the last
    // heading leaves an empty line at the end.
    const std::wstring expected = L"\n1000\n0\n77\n\n37.5665\n126.978\n512.25\n1500.5\n\n90\n-1.5\n3.25\n0.125\n\n-45\n10\n"
                                  L"\n3\n1\n2\n2,2,4,3\n4,3\n4,2\n0,0\n8,6\n2,4\n\n0\n0.5\n1\n1.5\n2\n";
    EXPECT_EQ(std::wstring(text), expected);
    EXPECT_EQ(length, static_cast<int>(expected.size()));
    wchar_t small[6];
    // Six characters hold five and the terminator, here the first newline and 1000.
    EXPECT_EQ(dec.GetMetaValues(small, 6), length) << "cut to the buffer, the full length returned";
    EXPECT_EQ(std::wstring(small), expected.substr(0, 5));
    // Without a usable buffer the result is 0, unlike GetMetaNames, which still returns its
    // length.
    EXPECT_EQ(dec.GetMetaValues(nullptr, 6), 0);
    EXPECT_EQ(dec.GetMetaValues(small, 0), 0);
}

TEST(MetaValues, FramesWithoutHeaderAndFooterHaveNone) {
    const VideoInfo1_st file = record(4, 4, kGray, 0, 0, 0);
    {
        // The inner scope destroys the encoder before the decoder opens the same file.
        encoder_t enc;
        ASSERT_GE(enc.Open(wpath("plain.fsb").c_str(), &file, &file), 0);
        picture_t image = pattern(4, 4, 1, 0);
        ASSERT_GT(enc.AddFrame(nullptr, image.data.data(), nullptr), 0);
        ASSERT_GE(enc.Save(nullptr, nullptr), 0);
    }
    meta_decoder_t dec;
    VideoInfo1_st in = file;
    ASSERT_EQ(dec.SetVideoInfo(&in, nullptr), 0);
    ASSERT_EQ(dec.Load(wpath("plain.fsb").c_str()), 0);
    // The earlier text shows that the buffer is emptied even though the call returns 0.
    wchar_t text[16] = L"unchanged";
    EXPECT_EQ(dec.GetMetaValues(text, 16), 0);
    EXPECT_STREQ(text, L"");
}

// A frame store with a 6-byte header 01..06, a 4 x 2 gray image and a footer of `footer` bytes.
std::wstring six_byte_header_file(const std::string& name, int footer) {
    const VideoInfo1_st file = record(4, 2, kGray, 0, 6, footer);
    encoder_t enc;
    // Only EXPECT can be used here, because a fatal assertion needs a function that returns void.
    EXPECT_GE(enc.Open(wpath(name).c_str(), &file, &file), 0);
    unsigned char header[6] = {1, 2, 3, 4, 5, 6};
    // With a footer of 0 the vector is empty and its data pointer may be null, which AddFrame
    // accepts. With 16 bytes the values run from F0 to FF.
    std::vector<unsigned char> tail(static_cast<std::size_t>(footer));
    for (int i = 0; i < footer; ++i)
        tail[static_cast<std::size_t>(i)] = static_cast<unsigned char>(0xF0 + i);
    picture_t image = pattern(4, 2, 1, 0);
    EXPECT_GT(enc.AddFrame(header, image.data.data(), tail.data()), 0);
    EXPECT_GE(enc.Save(nullptr, nullptr), 0);
    return wpath(name);
}

TEST(MetaCapture, DumpsTheFramePiecesInHex) {
    // Bytes are grouped in fours with an extra space between groups. A full row of 16 ends with
    // its own newline, while a partial row such as the 5-byte one does not. Of the image only the
    // size is printed.
    struct case_st {
        int footer;
        const char* footerDump;
    } const cases[] = {
        {0, ""},
        {5, " F0 F1 F2 F3  F4"},
        {16, " F0 F1 F2 F3  F4 F5 F6 F7  F8 F9 FA FB  FC FD FE FF\n"},
    };
    for (const case_st& c : cases) {
        const std::string name = "dump" + std::to_string(c.footer) + ".fsb";
        const std::wstring path = six_byte_header_file(name, c.footer);
        meta_decoder_t dec;
        VideoInfo1_st in = record(4, 2, kGray, 0, 6, c.footer);
        ASSERT_EQ(dec.SetVideoInfo(&in, nullptr), 0);
        ASSERT_EQ(dec.Load(path.c_str()), 0);
        // The capture name is the loaded file's name with the frame number and .txt added, so this
        // older text sits exactly where the dump will go.
        std::ofstream(npath(name + ".F0.txt")) << "an older capture, replaced whole";
        dec.CaptureMetadata();
        EXPECT_EQ(file_bytes(npath(name + ".F0.txt")),
                  "FrameNo=0\n\n<FrameHeader> Size=6\n 01 02 03 04  05 06\n<FrameImage> Size=8\n\n"
                  "<FrameFooter> Size=" + std::to_string(c.footer) + "\n" + c.footerDump)
            << c.footer;
    }
    // A leftover temporary would have something after .txt in its name, which is what the search
    // looks for.
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        EXPECT_EQ(entry.path().filename().string().find(".txt."), std::string::npos) << "no temporary file is left";
}

TEST(MetaCapture, NoCurrentFrameOrANameTooLongWritesNothingAndSaysSo) {
    ConsoleLog_Init2(QX_LOG_ERROR | QX_LOG_TO_DEBUGGER);
    qx_test::debug_capture_ct log;
    meta_decoder_t unloaded;
    unloaded.CaptureMetadata();
    // A file whose name fits, but not with ".F0.txt" behind it.
    const fs::path folder = fs::current_path() / std::string(200 - fs::current_path().string().size() % 50, 'd');
    fs::create_directories(folder);
    std::string name = (folder / "").string();
    // Fills the path to 255 characters, which can still be loaded; the 7 of the capture suffix
    // bring it to 262, past the limit of 259.
    name += std::string(255 - name.size(), 'n');
    six_byte_header_file(fs::relative(name).string(), 0);
    meta_decoder_t dec;
    VideoInfo1_st in = record(4, 2, kGray, 0, 6, 0);
    ASSERT_EQ(dec.SetVideoInfo(&in, nullptr), 0);
    ASSERT_EQ(dec.Load(std::wstring(name.begin(), name.end()).c_str()), 0);
    dec.CaptureMetadata();
    // Logging is switched off before the checks, while the captured lines remain available in the
    // log object.
    ConsoleLog_Init2(0);
    const std::string said = log.joined();
    EXPECT_NE(said.find("CaptureMetadata(\"\") no current frame: nothing written"), std::string::npos) << said;
    EXPECT_NE(said.find("frame 0: the capture file name would pass 259 characters"), std::string::npos) << said;
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The only entry may be the frame file itself, so a refused capture creates nothing, not
        // even an empty file.
        ++entries;
        EXPECT_EQ(entry.path().string(), name);
    }
    EXPECT_EQ(entries, 1u);
}

TEST(MetaFooter, ParsingRefusesShortOrForeignFootersAndKeepsOnlyKnownBits) {
    qx_stdMetaInfo_ct meta;
    // The parser judges a footer by this declared size, as it receives only a pointer, so the size
    // has to be set before Parse.
    meta.SetFooterSize(QX_STD_META_BYTES);
    const StdMetaInfo_st values = telemetry(5, 8, 6);
    qx_stdMetaInfo_ct writer;
    writer.SetFooterSize(QX_STD_META_BYTES);
    // The 8 extra bytes behind the record hold a pattern that would show a write past its end.
    std::vector<unsigned char> footer(QX_STD_META_BYTES + 8, 0xEE);
    // Each setter also marks its field as present, so the parsed flags below contain just these
    // two.
    writer.SetMissionTime(values.missionTime);
    writer.SetRoi(&values.roi);
    ASSERT_EQ(writer.Serialize(nullptr, footer.data()), 0);
    EXPECT_EQ(footer[QX_STD_META_BYTES], 0xEE) << "nothing past the record is written";
    EXPECT_EQ(std::string(footer.begin(), footer.begin() + 4), "QXMT");
    meta.Parse(nullptr, footer.data());
    EXPECT_EQ(meta.GetFlags(), uint32_t{QX_META_MISSION_TIME | QX_META_ROI});
    EXPECT_EQ(meta.GetMissionTime(), values.missionTime);

    // A single byte is changed in each edited case: byte 0 belongs to the magic, 4 to the version,
    // 6 to the record length and 11 to the flags. The flags case must still parse, with the
    // unknown bits removed.
    struct case_st {
        const char* name;
        int footerSize;
        std::size_t at;  // byte changed, or npos
        unsigned char value;
        uint32_t flags;
    } const cases[] = {
        {"footer one byte short", QX_STD_META_BYTES - 1, std::string::npos, 0, 0},
        {"no footer", 0, std::string::npos, 0, 0},
        {"another magic", QX_STD_META_BYTES, 0, 'q', 0},
        {"another version", QX_STD_META_BYTES, 4, 2, 0},
        {"a shorter record", QX_STD_META_BYTES, 6, 143, 0},
        {"unknown bits dropped", QX_STD_META_BYTES, 11, 0xF8, QX_META_MISSION_TIME | QX_META_ROI},
    };
    for (const case_st& c : cases) {
        std::vector<unsigned char> edited = footer;
        if (c.at != std::string::npos)
            edited[c.at] = c.value;
        meta.SetFooterSize(c.footerSize);
        // The same parser is used throughout and starts with flags from a good footer, so 0 after
        // a refusal proves that the old values were discarded.
        meta.Parse(nullptr, edited.data());
        EXPECT_EQ(meta.GetFlags(), c.flags) << c.name;
    }
    meta.SetFooterSize(QX_STD_META_BYTES);
    // The last case left two flags set, so this shows that a null footer clears them as well.
    meta.Parse(nullptr, nullptr);
    EXPECT_EQ(meta.GetFlags(), 0u);
    EXPECT_EQ(static_cast<uint32_t>(meta.Serialize(nullptr, nullptr)), 0xC0000016u);
    meta.SetFooterSize(QX_STD_META_BYTES - 1);
    // One byte too few is refused when writing too, with a code different from the one for a null
    // footer.
    EXPECT_EQ(static_cast<uint32_t>(meta.Serialize(nullptr, footer.data())), 0xC001000Cu);
}

}  // namespace
