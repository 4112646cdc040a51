/*
 * Copies a telemetry record field by field between a metadata object and a plain struct, and maps
 * its picture coordinates through a transcoder in between. Reading takes every field, while
 * mapping and writing act on a field just when its bit in info.flags is set. Since reading leaves
 * the flags alone, the caller has to fill them in before the other two steps. The usual path is
 * therefore read, set flags, map, write.
 */
#include "meta_geometry.h"

namespace qx::codec {

void read_meta(metaInfo_it& m, StdMetaInfo_st& info) {
    info.missionTime = m.GetMissionTime();
    info.frameId = m.GetFrameId();
    info.processId = m.GetProcessId();
    info.latitude = m.GetLatitude();
    info.longitude = m.GetLongitude();
    info.altitude = m.GetAltitude();
    info.slantRange = m.GetSlantRange();
    info.heading = m.GetHeading();
    info.pitch = m.GetPitch();
    info.yaw = m.GetYaw();
    info.roll = m.GetRoll();
    info.gimbalPitch = m.GetGimbalPitch();
    info.gimbalYaw = m.GetGimbalYaw();
    info.version = m.GetVersion();
    info.status = m.GetStatus();
    info.mode = m.GetMode();
    info.roi = m.GetRoi();
    info.designation = m.GetDesignation();
    info.targetSize = m.GetTargetSize();
    // The object counts results from 1 and the array from 0, so result[0] comes from GetResult(1).
    // The reserved values below follow the same rule.
    for (int i = 0; i < QX_META_RESULTS; ++i)
        info.result[i] = m.GetResult(i + 1);
    for (int i = 0; i < QX_META_RESERVED; ++i)
        info.reserved[i] = m.GetReserved(i + 1);
}

void write_meta(const StdMetaInfo_st& info, metaInfo_it& m) {
    // A field without its bit is not passed on, so the target keeps what it held and its own flag
    // for that field is not raised by a value nobody set.
    const uint32_t f = info.flags;
    if (f & QX_META_MISSION_TIME) m.SetMissionTime(info.missionTime);
    if (f & QX_META_FRAME_ID) m.SetFrameId(info.frameId);
    if (f & QX_META_PROCESS_ID) m.SetProcessId(info.processId);
    if (f & QX_META_LATITUDE) m.SetLatitude(info.latitude);
    if (f & QX_META_LONGITUDE) m.SetLongitude(info.longitude);
    if (f & QX_META_ALTITUDE) m.SetAltitude(info.altitude);
    if (f & QX_META_SLANT_RANGE) m.SetSlantRange(info.slantRange);
    if (f & QX_META_HEADING) m.SetHeading(info.heading);
    if (f & QX_META_PITCH) m.SetPitch(info.pitch);
    if (f & QX_META_YAW) m.SetYaw(info.yaw);
    if (f & QX_META_ROLL) m.SetRoll(info.roll);
    if (f & QX_META_GIMBAL_PITCH) m.SetGimbalPitch(info.gimbalPitch);
    if (f & QX_META_GIMBAL_YAW) m.SetGimbalYaw(info.gimbalYaw);
    if (f & QX_META_VERSION) m.SetVersion(info.version);
    if (f & QX_META_STATUS) m.SetStatus(info.status);
    if (f & QX_META_MODE) m.SetMode(info.mode);
    if (f & QX_META_ROI) m.SetRoi(&info.roi);
    if (f & QX_META_DESIGNATION) m.SetDesignation(info.designation.x, info.designation.y);
    if (f & QX_META_TARGET_SIZE) m.SetTargetSize(info.targetSize.width, info.targetSize.height);
    // Relies on the result bits being consecutive from QX_META_RESULT1: i = 2 tests that bit
    // shifted by 2 and sets result 3.
    for (int i = 0; i < QX_META_RESULTS; ++i)
        if (f & (QX_META_RESULT1 << i)) m.SetResult(i + 1, info.result[i].x, info.result[i].y);
    for (int i = 0; i < QX_META_RESERVED; ++i)
        if (f & (QX_META_RESERVED1 << i)) m.SetReserved(i + 1, info.reserved[i]);
}

// Works in place, so a second call on the same record would map the coordinates twice.
void map_geometry(const Transcoder_ct& t, StdMetaInfo_st& info) {
    const uint32_t f = info.flags;
    if (f & QX_META_ROI) info.roi = t.TransRect(&info.roi, true);
    if (f & QX_META_DESIGNATION) info.designation = t.TransPoint(info.designation, true);
    // A size has no position, so it goes through TransSize and not through the point mapping used
    // for its neighbours.
    if (f & QX_META_TARGET_SIZE) info.targetSize = t.TransSize(info.targetSize, true);
    for (int i = 0; i < QX_META_RESULTS; ++i)
        if (f & (QX_META_RESULT1 << i)) info.result[i] = t.TransPoint(info.result[i], true);
}

}  // namespace qx::codec
