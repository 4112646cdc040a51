#include <qx/codec/meta_names.h>

namespace {

// Korean headings: video information, position, attitude, algorithm state, algorithm results
// 1 to 3, project-specific items. "Longigude" is the name hosts already look for.
constexpr wchar_t kNames[] =
    L"< \uC601\uC0C1\uC815\uBCF4 >\n"
    L"Mission Time\nFrame ID\nProcess ID\n"
    L"< \uC704\uCE58\uC815\uBCF4 >\n"
    L"Latitude\nLongigude\nAltitude\nSlant Range\n"
    L"< \uC790\uC138\uC815\uBCF4 >\n"
    L"Heading\nPitch\nYaw\nRoll\n"
    L"< Gimbal >\n"
    L"G.Pitch\nG.Yaw\n"
    L"< \uC54C\uACE0\uB9AC\uC998 \uC0C1\uD0DC\uC815\uBCF4 >\n"
    L"Version\nStatus\nMode\nROI\nDesignation\nTargetSize\n"
    L"\uC54C\uACE0\uB9AC\uC998 \uACB0\uACFC\uAC121\n\uC54C\uACE0\uB9AC\uC998 \uACB0\uACFC\uAC122\n"
    L"\uC54C\uACE0\uB9AC\uC998 \uACB0\uACFC\uAC123\n"
    L"< Reserved >\n"
    L"Reserved1\nReserved2\nReserved3\nReserved4\nReserved5\n"
    L"< \uC0AC\uC5C5\uBCC4 \uD2B9\uC218\uD56D\uBAA9 >";

static_assert(sizeof kNames / sizeof kNames[0] - 1 == 314, "the names text has 314 characters");

}  // namespace

const wchar_t* qx_metaPropertyNames() { return kNames; }
