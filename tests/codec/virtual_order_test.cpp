// The codec classes are derived from in another library, so the order of their virtual operations
// is an interface: each operation's slot in the vtable (Itanium C++ ABI, where a pointer to a
// virtual member holds 1 + the slot's byte offset) must stay where it is.
#include <qx/codec/base_decoder.h>
#include <qx/codec/base_encoder.h>
#include <qx/codec/base_decoder_ex.h>
#include <qx/codec/base_encoder_ex.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

// Copies just the first of the pointer's two words and turns it into an index: with 8-byte vtable
// entries a raw value of 17 gives (17 - 1) / 8 = 2. The member must be virtual; for any other that
// word is a function address and the result means nothing.
template <class F> std::ptrdiff_t slot(F member) {
    static_assert(sizeof(F) == 2 * sizeof(std::ptrdiff_t), "Itanium member function pointer");
    std::ptrdiff_t raw;
    std::memcpy(&raw, &member, sizeof raw);
    return (raw - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Reaches the protected hook of the decoder.
struct decoder_slots_t : CBaseDecoder {
    // A protected member's address may be taken only through the derived class's own name, hence
    // decoder_slots_t:: and not CBaseDecoder::. Being static, this needs no decoder object.
    static std::ptrdiff_t load_meta_info() { return slot(&decoder_slots_t::LoadMetaInfo); }
    // The OR is 0 only when both checks return 0. Differing failure codes would mix: 0xC000000C |
    // 0xC0000016 is 0xC000001E, which matches neither value the test expects.
    static int check(const VideoInfo1_st* v) { return checkGetVideoInfo(v) | checkSetVideoInfo(v); }
};

TEST(CodecVirtualOrder, BaseSlotsComeFirstAndDerivedOnesAppend) {
    // Slots 0 and 1 are the two destructor entries.
    EXPECT_EQ(slot(&CBaseCodec::Initialize), 2);
    EXPECT_EQ(slot(&CBaseCodec::getDefaultVideoInfo), 3);
    EXPECT_EQ(slot(&CBaseCodec::GetFrameSize), 4);
    EXPECT_EQ(slot(&CBaseCodec::GetImageSize), 5);
    EXPECT_EQ(slot(&CBaseCodec::GetFrameHeader), 6);
    EXPECT_EQ(slot(&CBaseCodec::GetFrameImage), 7);
    EXPECT_EQ(slot(&CBaseCodec::GetFrameFooter), 8);

    EXPECT_EQ(slot(&CBaseDecoder::GetFrameImage), 7) << "an override keeps its base slot";
    EXPECT_EQ(slot(&CBaseDecoder::GetName), 9);
    EXPECT_EQ(decoder_slots_t::load_meta_info(), 10);
    EXPECT_EQ(slot(&CBaseDecoder::GetVideoInfo), 11);
    EXPECT_EQ(slot(&CBaseDecoder::SetVideoInfo), 12);
    EXPECT_EQ(slot(&CBaseDecoder::GetVideoOutClip), 13);
    EXPECT_EQ(slot(&CBaseDecoder::Load), 14);
    EXPECT_EQ(slot(&CBaseDecoder::Load2), 15);
    EXPECT_EQ(slot(&CBaseDecoder::Close), 16);
    EXPECT_EQ(slot(&CBaseDecoder::GetPosition), 17);
    EXPECT_EQ(slot(&CBaseDecoder::SetPosition), 18);
    EXPECT_EQ(slot(&CBaseDecoder::GetBufferingPos), 19);
    EXPECT_EQ(slot(&CBaseDecoder::GetMainHeader), 20);
    EXPECT_EQ(slot(&CBaseDecoder::GetFrame), 21);
    EXPECT_EQ(slot(&CBaseDecoder::GetCachedFrame), 22);
    EXPECT_EQ(slot(&CBaseDecoder::GetCachedFrameImage), 23);

    // The encoder branches off the same base, so its own slots start again at 9, right after
    // GetFrameFooter: Close is 12 here but 16 in the decoder.
    EXPECT_EQ(slot(&CBaseEncoder::GetName), 9);
    EXPECT_EQ(slot(&CBaseEncoder::Open), 10);
    EXPECT_EQ(slot(&CBaseEncoder::OpenEx), 11);
    EXPECT_EQ(slot(&CBaseEncoder::Close), 12);
    EXPECT_EQ(slot(&CBaseEncoder::GetVideoInfo), 13);
    EXPECT_EQ(slot(&CBaseEncoder::SetMainHeader), 14);
    EXPECT_EQ(slot(&CBaseEncoder::AddFrame), 15);
    EXPECT_EQ(slot(&CBaseEncoder::Save), 16);
}

// Reaches the protected operation of the metadata decoder.
struct decoder_ex_slots_t : CBaseDecoderEx {
    static std::ptrdiff_t property_names() { return slot(&decoder_ex_slots_t::getPropertyNames); }
};

// Numbering continues from the last slot of the direct base: 24 after the decoder's 23, 17 after
// the encoder's 16. A virtual operation appended to CBaseDecoder or CBaseEncoder would therefore
// shift these too.
TEST(CodecVirtualOrder, MetadataClassesAppendBehindTheirBases) {
    EXPECT_EQ(slot(&CBaseDecoderEx::GetName), 9) << "an override keeps its base slot";
    EXPECT_EQ(slot(&CBaseDecoderEx::getMetaInfo), 24);
    EXPECT_EQ(decoder_ex_slots_t::property_names(), 25);
    EXPECT_EQ(slot(&CBaseDecoderEx::GetRawMetadata), 26);
    EXPECT_EQ(slot(&CBaseDecoderEx::ExportStdMetaInfo), 27);
    EXPECT_EQ(slot(&CBaseDecoderEx::GetMetaNames), 28);
    EXPECT_EQ(slot(&CBaseDecoderEx::GetMetaValues), 29);
    EXPECT_EQ(slot(&CBaseDecoderEx::CaptureMetadata), 30);
    EXPECT_EQ(slot(&CBaseEncoderEx::getMetaInfo), 17);
    EXPECT_EQ(slot(&CBaseEncoderEx::AddFrameEx), 18);

    // This interface has a table of its own, with no destructor entries ahead of Reset. The checks
    // are landmarks: an operation added between GetLatitude and SetGimbalYaw moves the latter from
    // 31 to 32, and those behind it likewise.
    EXPECT_EQ(slot(&metaInfo_it::Reset), 0);
    EXPECT_EQ(slot(&metaInfo_it::Parse), 3);
    EXPECT_EQ(slot(&metaInfo_it::Serialize), 4);
    EXPECT_EQ(slot(&metaInfo_it::GetFlags), 5);
    EXPECT_EQ(slot(&metaInfo_it::GetMissionTime), 6);
    EXPECT_EQ(slot(&metaInfo_it::SetProcessId), 11);
    EXPECT_EQ(slot(&metaInfo_it::GetLatitude), 12);
    EXPECT_EQ(slot(&metaInfo_it::SetGimbalYaw), 31);
    EXPECT_EQ(slot(&metaInfo_it::GetVersion), 32);
    EXPECT_EQ(slot(&metaInfo_it::SetMode), 37);
    EXPECT_EQ(slot(&metaInfo_it::GetRoi), 38);
    EXPECT_EQ(slot(&metaInfo_it::SetReserved), 47);
    EXPECT_EQ(slot(&metaInfo_it::WriteValues), 48);
}

TEST(CodecVirtualOrder, RecordChecksOfTheDecoder) {
    VideoInfo1_st v{};
    v.size = 52;
    EXPECT_EQ(decoder_slots_t::check(&v), 0);
    v.size = 51;
    // The expected codes have their top bit set, so as int they are negative; the cast compares
    // them as unsigned bit patterns.
    EXPECT_EQ(static_cast<uint32_t>(decoder_slots_t::check(&v)), 0xC000000Cu);
    EXPECT_EQ(static_cast<uint32_t>(decoder_slots_t::check(nullptr)), 0xC0000016u);
}

}  // namespace
