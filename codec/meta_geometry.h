// Moving a telemetry record between a metadata object and the geometric mapping of a transcoder.
#pragma once

#include <qx/codec/meta_info.h>
#include <qx/codec/transcoder.h>

namespace qx::codec {

// Every field 2 to 22 from the object's getters, whatever its bit; flags are left alone.
void read_meta(metaInfo_it& meta, StdMetaInfo_st& info);
// For every bit set in info.flags, the matching setter receives the field.
void write_meta(const StdMetaInfo_st& info, metaInfo_it& meta);
// The geometric fields whose bits are set (roi, designation, targetSize, the results), mapped from
// the transcoder's in picture into its out picture, upright coordinates.
void map_geometry(const Transcoder_ct& transcoder, StdMetaInfo_st& info);

}  // namespace qx::codec
