// The property names of the telemetry record: 34 lines joined by '\n' (314 characters), group
// headings in angle brackets, the other lines naming the fields of StdMetaInfo_st in field order
// (flags has no line).
#pragma once

#include <qx/export.h>

constexpr int QX_META_NAME_LINES = 34;

// The whole text; static storage.
QX_TESSALY_API const wchar_t* qx_metaPropertyNames();
