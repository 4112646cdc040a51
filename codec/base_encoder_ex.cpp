#include <qx/codec/base_encoder_ex.h>

#include "meta_geometry.h"

namespace {

constexpr int32_t kNullRecord = qx_codecStatus(0, QX_CODEC_INVALID_ARGUMENT);
constexpr int32_t kNoMetaObject = qx_codecStatus(1, QX_CODEC_INVALID_ARGUMENT);

}  // namespace

CBaseEncoderEx::CBaseEncoderEx() = default;
CBaseEncoderEx::~CBaseEncoderEx() = default;

int CBaseEncoderEx::ImportMetaInfo(StdMetaInfo_st* info) {
    if (!info)
        return kNullRecord;
    metaInfo_it* meta = getMetaInfo();
    if (!meta)
        return kNoMetaObject;
    StdMetaInfo_st fields = *info;
    // A pure turn keeps the coordinates as the source gives them; a clip or resize moves them.
    if (m_transcoder.GetTxFlags() >= TX_CLIP) qx::codec::map_geometry(m_transcoder, fields);
    meta->Reset();
    qx::codec::write_meta(fields, *meta);
    // The header and footer of the frame buffer, which AddFrame writes when given none.
    const int result = meta->Serialize(GetFrameHeader(), GetFrameFooter());
    return result < 0 ? qx_codecNest(result, 2) : result;
}

int CBaseEncoderEx::AddFrameEx(void* image, StdMetaInfo_st* info) {
    const int imported = ImportMetaInfo(info);
    if (imported < 0)
        return qx_codecNest(imported, 0);
    const int written = AddFrame(nullptr, image, nullptr);
    return written < 0 ? qx_codecNest(written, 1) : written;
}
