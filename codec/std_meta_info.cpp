// The footer layout of qx_stdMetaInfo_ct (see std_meta_info.h) and its accessors.
#include <qx/codec/std_meta_info.h>

#include <cstring>

namespace {

// The values follow three 4-byte words: the magic at 0, version and length at 4, the flags at 8.
constexpr int kFieldsAt = 12;
// The byte count stored in the footer covers what comes after its first two words, hence the 8.
constexpr uint16_t kFollowingBytes = QX_STD_META_BYTES - 8;
constexpr int32_t kNullFooter = qx_codecStatus(0, QX_CODEC_INVALID_ARGUMENT);
constexpr int32_t kFooterTooSmall = qx_codecStatus(1, QX_CODEC_RECORD_TOO_SMALL);

// Reads the lowest byte first, whatever the machine's byte order or the pointer's alignment: 01 02
// 00 00 gives 513. The casts come before the shifts because a top byte of 0x80 or more would not
// fit a signed int.
uint32_t load32(const unsigned char* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The inverse of load32, lowest byte first.
void store32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The 4-byte values of the record after flags, as the record itself holds them (every member is
// a 4-byte int32 or float32, in field order, without padding).
constexpr int kValueCount = (sizeof(StdMetaInfo_st) - sizeof(uint32_t)) / 4;
// Ties the footer size to the record: a field added to StdMetaInfo_st stops the build until
// QX_STD_META_BYTES is changed with it.
static_assert(kFieldsAt + 4 * kValueCount == QX_STD_META_BYTES);

bool valid(int i, int count) { return i >= 1 && i <= count; }

}  // namespace

qx_stdMetaInfo_ct::qx_stdMetaInfo_ct() { Reset(); }
qx_stdMetaInfo_ct::~qx_stdMetaInfo_ct() = default;

// Clears values and flags together, so an unset field reads as zero. The footer size lies outside
// m_values and survives.
void qx_stdMetaInfo_ct::Reset() { std::memset(&m_values, 0, sizeof m_values); }
int qx_stdMetaInfo_ct::GetHeaderBytes() const { return 0; }
int qx_stdMetaInfo_ct::GetFooterBytes() const { return QX_STD_META_BYTES; }

// Leaves either the complete record or, when the footer is refused, zeros with at most the earlier
// frame number. The values are gathered in a local array first, so no half-read record shows.
void qx_stdMetaInfo_ct::Parse(const void* /*header*/, const void* footer) {
    // A frame number the decoder set stays unless the record carries one of its own.
    const bool numbered = m_values.flags & QX_META_FRAME_ID;
    const int frameId = m_values.frameId;
    // Comes before the checks, so that a missing or refused footer does not leave the previous
    // frame's values in place.
    Reset();
    if (numbered)
        SetFrameId(frameId);
    // The codecs set m_footerSize in getMetaInfo before handing out this object; a shorter footer
    // must not be read at all.
    if (!footer || m_footerSize < QX_STD_META_BYTES)
        return;
    const auto* bytes = static_cast<const unsigned char*>(footer);
    // The low 16 bits hold the version, which must match exactly; the high 16 bits hold the count
    // of following bytes. A larger count is accepted and the surplus ignored, a smaller one is
    // refused.
    const uint32_t layout = load32(bytes + 4);
    if (load32(bytes) != QX_STD_META_MAGIC || (layout & 0xFFFF) != QX_STD_META_VERSION || (layout >> 16) < kFollowingBytes)
        return;
    uint32_t values[kValueCount];
    for (int i = 0; i < kValueCount; ++i)
        values[i] = load32(bytes + kFieldsAt + 4 * i);
    // Bits outside QX_META_ALL are dropped, so the flags name just fields this record has.
    const uint32_t flags = load32(bytes + 8) & QX_META_ALL;
    // Without this the footer's unset frame number would overwrite the one kept above. If 12 was
    // set before and the footer lacks the bit, frameId stays 12 and its flag is put back below.
    if (!(flags & QX_META_FRAME_ID))
        values[1] = static_cast<uint32_t>(m_values.frameId);  // frameId, the second value
    // The copy starts behind the leading flags word and moves raw bits, which suits integers and
    // floats alike.
    std::memcpy(reinterpret_cast<unsigned char*>(&m_values) + sizeof(uint32_t), values, sizeof values);
    m_values.flags = flags | (m_values.flags & QX_META_FRAME_ID);
}

// Writes exactly QX_STD_META_BYTES and leaves a longer footer's remaining bytes as they were.
// Nothing is written when an error is returned. The header is ignored, in line with GetHeaderBytes
// giving 0.
int qx_stdMetaInfo_ct::Serialize(void* /*header*/, void* footer) {
    if (!footer)
        return kNullFooter;
    if (m_footerSize < QX_STD_META_BYTES)
        return kFooterTooSmall;
    auto* bytes = static_cast<unsigned char*>(footer);
    store32(bytes, QX_STD_META_MAGIC);
    store32(bytes + 4, QX_STD_META_VERSION | static_cast<uint32_t>(kFollowingBytes) << 16);
    // Fields without a bit are written too, with whatever value they hold; the flags tell a reader
    // which ones count.
    store32(bytes + 8, m_values.flags);
    uint32_t values[kValueCount];
    std::memcpy(values, reinterpret_cast<const unsigned char*>(&m_values) + sizeof(uint32_t), sizeof values);
    for (int i = 0; i < kValueCount; ++i)
        store32(bytes + kFieldsAt + 4 * i, values[i]);
    return 0;
}

uint32_t qx_stdMetaInfo_ct::GetFlags() { return m_values.flags; }

// Each setter stores the value and raises its bit, even for a value of 0. The getters don't look
// at the bit, so only GetFlags tells an unset field from a zero one.
#define QX_META_FIELD(Type, Name, field, bit)                                 \
    Type qx_stdMetaInfo_ct::Get##Name() { return m_values.field; }           \
    void qx_stdMetaInfo_ct::Set##Name(Type value) {                          \
        m_values.field = value;                                              \
        m_values.flags |= bit;                                               \
    }
QX_META_FIELD(int, MissionTime, missionTime, QX_META_MISSION_TIME)
QX_META_FIELD(int, FrameId, frameId, QX_META_FRAME_ID)
QX_META_FIELD(int, ProcessId, processId, QX_META_PROCESS_ID)
QX_META_FIELD(float, Latitude, latitude, QX_META_LATITUDE)
QX_META_FIELD(float, Longitude, longitude, QX_META_LONGITUDE)
QX_META_FIELD(float, Altitude, altitude, QX_META_ALTITUDE)
QX_META_FIELD(float, SlantRange, slantRange, QX_META_SLANT_RANGE)
QX_META_FIELD(float, Heading, heading, QX_META_HEADING)
QX_META_FIELD(float, Pitch, pitch, QX_META_PITCH)
QX_META_FIELD(float, Yaw, yaw, QX_META_YAW)
QX_META_FIELD(float, Roll, roll, QX_META_ROLL)
QX_META_FIELD(float, GimbalPitch, gimbalPitch, QX_META_GIMBAL_PITCH)
QX_META_FIELD(float, GimbalYaw, gimbalYaw, QX_META_GIMBAL_YAW)
QX_META_FIELD(int, Version, version, QX_META_VERSION)
QX_META_FIELD(int, Status, status, QX_META_STATUS)
QX_META_FIELD(int, Mode, mode, QX_META_MODE)
#undef QX_META_FIELD

qx_rectT_st<int> qx_stdMetaInfo_ct::GetRoi() { return m_values.roi; }
// A null rectangle changes neither the value nor the bit, so an earlier region stays.
void qx_stdMetaInfo_ct::SetRoi(const qx_rectT_st<int>* roi) {
    if (!roi)
        return;
    m_values.roi = *roi;
    m_values.flags |= QX_META_ROI;
}
qx_pointT_st<int> qx_stdMetaInfo_ct::GetDesignation() { return m_values.designation; }
void qx_stdMetaInfo_ct::SetDesignation(int x, int y) {
    m_values.designation = {x, y};
    m_values.flags |= QX_META_DESIGNATION;
}
qx_sizeT_st<int> qx_stdMetaInfo_ct::GetTargetSize() { return m_values.targetSize; }
void qx_stdMetaInfo_ct::SetTargetSize(int width, int height) {
    m_values.targetSize = {width, height};
    m_values.flags |= QX_META_TARGET_SIZE;
}
// A number outside the range gives the same zeros as an unset result.
qx_pointT_st<int> qx_stdMetaInfo_ct::GetResult(int i) {
    return valid(i, QX_META_RESULTS) ? m_values.result[i - 1] : qx_pointT_st<int>{0, 0};
}
// Results are numbered from 1: i = 3 goes to result[2] and raises QX_META_RESULT1 shifted by 2.
// Other numbers are ignored.
void qx_stdMetaInfo_ct::SetResult(int i, int x, int y) {
    if (!valid(i, QX_META_RESULTS))
        return;
    m_values.result[i - 1] = {x, y};
    m_values.flags |= QX_META_RESULT1 << (i - 1);
}
float qx_stdMetaInfo_ct::GetReserved(int i) { return valid(i, QX_META_RESERVED) ? m_values.reserved[i - 1] : 0.0f; }
void qx_stdMetaInfo_ct::SetReserved(int i, float value) {
    if (!valid(i, QX_META_RESERVED))
        return;
    // Same numbering as the results, with bits consecutive from QX_META_RESERVED1.
    m_values.reserved[i - 1] = value;
    m_values.flags |= QX_META_RESERVED1 << (i - 1);
}
