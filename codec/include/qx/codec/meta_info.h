// Per-frame telemetry: the fixed record StdMetaInfo_st that a host reads or hands over with each
// frame, and metaInfo_it, the object of a concrete codec class that turns it into the bytes of a
// frame header and footer and back. The order of metaInfo_it's virtual operations is an interface
// between libraries: append, never reorder.
#pragma once

#include <qx/export.h>
#include <qx/image/geometry.h>

#include <cstdint>
#include <ostream>

// Validity bits of StdMetaInfo_st::flags, one per field in field order.
enum qx_metaBits_et : uint32_t {
    QX_META_MISSION_TIME = 0x1,
    QX_META_FRAME_ID = 0x2,
    QX_META_PROCESS_ID = 0x4,
    QX_META_LATITUDE = 0x8,
    QX_META_LONGITUDE = 0x10,
    QX_META_ALTITUDE = 0x20,
    QX_META_SLANT_RANGE = 0x40,
    QX_META_HEADING = 0x80,
    QX_META_PITCH = 0x100,
    QX_META_YAW = 0x200,
    QX_META_ROLL = 0x400,
    QX_META_GIMBAL_PITCH = 0x800,
    QX_META_GIMBAL_YAW = 0x1000,
    QX_META_VERSION = 0x2000,
    QX_META_STATUS = 0x4000,
    QX_META_MODE = 0x8000,
    QX_META_ROI = 0x10000,
    QX_META_DESIGNATION = 0x20000,
    QX_META_TARGET_SIZE = 0x40000,
    QX_META_RESULT1 = 0x80000,     // result[i] has the bit QX_META_RESULT1 << i
    QX_META_RESERVED1 = 0x400000,  // reserved[i] has the bit QX_META_RESERVED1 << i
    QX_META_ALL = 0x7FFFFFF,
};

constexpr int QX_META_RESULTS = 3;
constexpr int QX_META_RESERVED = 5;

// One frame's telemetry; a set bit in flags says that its field holds a value. roi, designation,
// targetSize and result are picture coordinates in pixels. 144 bytes, no padding.
struct StdMetaInfo_st {
    uint32_t flags;
    int32_t missionTime;
    int32_t frameId;
    int32_t processId;
    float latitude, longitude, altitude, slantRange;
    float heading, pitch, yaw, roll;
    float gimbalPitch, gimbalYaw;
    int32_t version, status, mode;
    qx_rectT_st<int> roi;
    qx_pointT_st<int> designation;
    qx_sizeT_st<int> targetSize;
    qx_pointT_st<int> result[QX_META_RESULTS];
    float reserved[QX_META_RESERVED];
};
static_assert(sizeof(StdMetaInfo_st) == 144, "StdMetaInfo_st keeps its layout");

// Holds one StdMetaInfo_st's worth of values. A setter stores the value and sets its bit. Used by
// the thread of the codec object that owns it; no lock. The codec framework never deletes one: its
// owner (a concrete codec class) does.
class QX_TESSALY_API metaInfo_it {
public:
    // Forgets all values (every bit clear).
    virtual void Reset() = 0;
    // Bytes of a frame header / footer that Parse reads and Serialize writes (0: none).
    virtual int GetHeaderBytes() const = 0;
    virtual int GetFooterBytes() const = 0;
    // Reads the values of a stored frame (either piece may be null); what cannot be read leaves no
    // value.
    virtual void Parse(const void* header, const void* footer) = 0;
    // Writes the values into a frame header and footer; negative on failure.
    virtual int Serialize(void* header, void* footer) = 0;
    virtual uint32_t GetFlags() = 0;

    virtual int GetMissionTime() = 0;
    virtual void SetMissionTime(int value) = 0;
    virtual int GetFrameId() = 0;
    virtual void SetFrameId(int value) = 0;
    virtual int GetProcessId() = 0;
    virtual void SetProcessId(int value) = 0;
    virtual float GetLatitude() = 0;
    virtual void SetLatitude(float value) = 0;
    virtual float GetLongitude() = 0;
    virtual void SetLongitude(float value) = 0;
    virtual float GetAltitude() = 0;
    virtual void SetAltitude(float value) = 0;
    virtual float GetSlantRange() = 0;
    virtual void SetSlantRange(float value) = 0;
    virtual float GetHeading() = 0;
    virtual void SetHeading(float value) = 0;
    virtual float GetPitch() = 0;
    virtual void SetPitch(float value) = 0;
    virtual float GetYaw() = 0;
    virtual void SetYaw(float value) = 0;
    virtual float GetRoll() = 0;
    virtual void SetRoll(float value) = 0;
    virtual float GetGimbalPitch() = 0;
    virtual void SetGimbalPitch(float value) = 0;
    virtual float GetGimbalYaw() = 0;
    virtual void SetGimbalYaw(float value) = 0;
    virtual int GetVersion() = 0;
    virtual void SetVersion(int value) = 0;
    virtual int GetStatus() = 0;
    virtual void SetStatus(int value) = 0;
    virtual int GetMode() = 0;
    virtual void SetMode(int value) = 0;
    virtual qx_rectT_st<int> GetRoi() = 0;
    virtual void SetRoi(const qx_rectT_st<int>* roi) = 0;
    virtual qx_pointT_st<int> GetDesignation() = 0;
    virtual void SetDesignation(int x, int y) = 0;
    virtual qx_sizeT_st<int> GetTargetSize() = 0;
    virtual void SetTargetSize(int width, int height) = 0;
    // i = 1..3 and 1..5; another i reads a zero value and stores nothing.
    virtual qx_pointT_st<int> GetResult(int i) = 0;
    virtual void SetResult(int i, int x, int y) = 0;
    virtual float GetReserved(int i) = 0;
    virtual void SetReserved(int i, float value) = 0;
    // The values as text, one line per line of the property names (see meta_names.h), joined by
    // '\n' without one after the last: empty for a heading and for a field without a value.
    virtual void WriteValues(std::wostream& out) = 0;

protected:
    ~metaInfo_it() = default;
};
