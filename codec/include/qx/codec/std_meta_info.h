// Our own telemetry layout, so that the metadata codec classes work without a host subclass: the
// record lives at the start of the frame footer, little-endian, 152 bytes:
//
//   offset  bytes  field
//        0      4  magic "QXMT" (0x51 0x58 0x4D 0x54)
//        4      2  layout version, 1
//        6      2  bytes of the record that follow (144; more is allowed, the rest is skipped)
//        8      4  flags (the validity bits of StdMetaInfo_st)
//       12    144  the fields of StdMetaInfo_st after flags, in field order: int32 and float32
//                  values of 4 bytes each (rectangles, points and sizes as their int32 members)
//
// The frame header is not used. A footer shorter than 152 bytes, or with another magic or version,
// holds no values; bits outside QX_META_ALL are dropped. A frame number set before Parse (the
// decoder sets the position) stays unless the record carries a frame number of its own.
#pragma once

#include <qx/codec/base_decoder_ex.h>
#include <qx/codec/base_encoder_ex.h>
#include <qx/codec/meta_info.h>

constexpr int QX_STD_META_BYTES = 152;
constexpr uint32_t QX_STD_META_MAGIC = 0x544D5851;  // "QXMT" in file order
constexpr uint16_t QX_STD_META_VERSION = 1;

// Used by the thread of the codec object that owns it; no lock.
class QX_TESSALY_API qx_stdMetaInfo_ct final : public metaInfo_it {
public:
    qx_stdMetaInfo_ct();
    virtual ~qx_stdMetaInfo_ct();

    // The frame footer's size in the file being read or written (0 or less: none).
    void SetFooterSize(int bytes) { m_footerSize = bytes; }

    void Reset() override;
    int GetHeaderBytes() const override;  // 0
    int GetFooterBytes() const override;  // QX_STD_META_BYTES
    void Parse(const void* header, const void* footer) override;
    // 0; 0xC0000016 for a null footer, 0xC001000C for a footer shorter than QX_STD_META_BYTES.
    int Serialize(void* header, void* footer) override;
    uint32_t GetFlags() override;

    int GetMissionTime() override;
    void SetMissionTime(int value) override;
    int GetFrameId() override;
    void SetFrameId(int value) override;
    int GetProcessId() override;
    void SetProcessId(int value) override;
    float GetLatitude() override;
    void SetLatitude(float value) override;
    float GetLongitude() override;
    void SetLongitude(float value) override;
    float GetAltitude() override;
    void SetAltitude(float value) override;
    float GetSlantRange() override;
    void SetSlantRange(float value) override;
    float GetHeading() override;
    void SetHeading(float value) override;
    float GetPitch() override;
    void SetPitch(float value) override;
    float GetYaw() override;
    void SetYaw(float value) override;
    float GetRoll() override;
    void SetRoll(float value) override;
    float GetGimbalPitch() override;
    void SetGimbalPitch(float value) override;
    float GetGimbalYaw() override;
    void SetGimbalYaw(float value) override;
    int GetVersion() override;
    void SetVersion(int value) override;
    int GetStatus() override;
    void SetStatus(int value) override;
    int GetMode() override;
    void SetMode(int value) override;
    qx_rectT_st<int> GetRoi() override;
    void SetRoi(const qx_rectT_st<int>* roi) override;
    qx_pointT_st<int> GetDesignation() override;
    void SetDesignation(int x, int y) override;
    qx_sizeT_st<int> GetTargetSize() override;
    void SetTargetSize(int width, int height) override;
    qx_pointT_st<int> GetResult(int i) override;
    void SetResult(int i, int x, int y) override;
    float GetReserved(int i) override;
    void SetReserved(int i, float value) override;
    // Integers in decimal, floats with 7 significant digits, a rectangle as "x,y,width,height", a
    // point as "x,y", a size as "width,height".
    void WriteValues(std::wostream& out) override;

    // The values as a record (flags included).
    const StdMetaInfo_st& Values() const { return m_values; }

private:
    StdMetaInfo_st m_values;
    int m_footerSize = 0;
};

// Frame-store decoder whose footers carry qx_stdMetaInfo_ct records. One caller at a time.
class QX_TESSALY_API CStdMetaDecoder : public CBaseDecoderEx {
public:
    CStdMetaDecoder();
    ~CStdMetaDecoder() override;
    const wchar_t* GetName() override;  // "CStdMetaDecoder"
    metaInfo_it* getMetaInfo() override;

private:
    qx_stdMetaInfo_ct m_meta;
};

// Frame-store encoder that writes qx_stdMetaInfo_ct records into its footers; give the file record
// a frameFooterSize of at least QX_STD_META_BYTES. One caller at a time.
class QX_TESSALY_API CStdMetaEncoder : public CBaseEncoderEx {
public:
    CStdMetaEncoder();
    ~CStdMetaEncoder() override;
    const wchar_t* GetName() override;  // "CStdMetaEncoder"
    metaInfo_it* getMetaInfo() override;

private:
    qx_stdMetaInfo_ct m_meta;
};
