// The values text of qx_stdMetaInfo_ct: one line per line of the property names.
#include <qx/codec/meta_names.h>
#include <qx/codec/std_meta_info.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Significant digits, not decimals: 123.456789 is written as 123.4568 and 0.5 stays 0.5.
constexpr int kFloatDigits = 7;  // what a float32 holds

std::wstring number(float v) {
    std::wostringstream out;
    out << std::setprecision(kFloatDigits) << v;
    return out.str();
}

}  // namespace

// Gathers all lines first and then joins them. A reader pairs line n here with line n of the
// property names, so a value's place alone says what it is.
void qx_stdMetaInfo_ct::WriteValues(std::wostream& out) {
    const StdMetaInfo_st& v = m_values;
    // An unset field gives an empty line instead of being left out; dropping it would shift the
    // later values onto the wrong names.
    const auto text = [&](uint32_t bit, const std::wstring& value) { return (v.flags & bit) ? value : std::wstring(); };
    const auto integer = [&](uint32_t bit, int value) { return text(bit, std::to_wstring(value)); };
    const auto real = [&](uint32_t bit, float value) { return text(bit, number(value)); };
    const auto point = [&](uint32_t bit, qx_pointT_st<int> p) {
        return text(bit, std::to_wstring(p.x) + L',' + std::to_wstring(p.y));
    };
    // Empty text standing opposite the names' section titles.
    const std::wstring heading;
    // The order is that of kNames. Adding, removing or moving an entry needs the same change
    // there.
    std::vector<std::wstring> lines = {
        heading,
        integer(QX_META_MISSION_TIME, v.missionTime), integer(QX_META_FRAME_ID, v.frameId),
        integer(QX_META_PROCESS_ID, v.processId),
        heading,
        real(QX_META_LATITUDE, v.latitude), real(QX_META_LONGITUDE, v.longitude), real(QX_META_ALTITUDE, v.altitude),
        real(QX_META_SLANT_RANGE, v.slantRange),
        heading,
        real(QX_META_HEADING, v.heading), real(QX_META_PITCH, v.pitch), real(QX_META_YAW, v.yaw),
        real(QX_META_ROLL, v.roll),
        heading,
        real(QX_META_GIMBAL_PITCH, v.gimbalPitch), real(QX_META_GIMBAL_YAW, v.gimbalYaw),
        heading,
        integer(QX_META_VERSION, v.version), integer(QX_META_STATUS, v.status), integer(QX_META_MODE, v.mode),
        text(QX_META_ROI, std::to_wstring(v.roi.x) + L',' + std::to_wstring(v.roi.y) + L',' +
                              std::to_wstring(v.roi.width) + L',' + std::to_wstring(v.roi.height)),
        point(QX_META_DESIGNATION, v.designation),
        point(QX_META_TARGET_SIZE, {v.targetSize.width, v.targetSize.height}),
    };
    // 24 lines precede the results. Three results, a title, five reserved values and the closing
    // title bring the total to the 34 checked below.
    for (int i = 0; i < QX_META_RESULTS; ++i)
        lines.push_back(point(QX_META_RESULT1 << i, v.result[i]));
    lines.push_back(heading);
    for (int i = 0; i < QX_META_RESERVED; ++i)
        lines.push_back(real(QX_META_RESERVED1 << i, v.reserved[i]));
    // The names end with a section title that has no items, so the values end with an empty line.
    lines.push_back(heading);
    // The line end goes before each line but the first, so none follows the last, as in the names
    // text.
    for (std::size_t i = 0; i < lines.size(); ++i)
        out << (i ? L"\n" : L"") << lines[i];
}

static_assert(QX_META_NAME_LINES == 34, "one values line per names line");
