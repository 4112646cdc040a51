// The telemetry side of the decoder: the record of the current frame, the names and values texts.
// The dump of a frame's pieces is in meta_capture.cpp.
#include <qx/codec/base_decoder_ex.h>
#include <qx/codec/meta_names.h>

#include "meta_geometry.h"

#include <qx/support/trace.h>

#include <cstring>
#include <cwchar>
#include <sstream>

namespace {

constexpr int32_t kNullRecord = qx_codecStatus(0, QX_CODEC_INVALID_ARGUMENT);
constexpr int32_t kNoMetaObject = qx_codecStatus(1, QX_CODEC_INVALID_ARGUMENT);
constexpr int kNoRawAccess = -999;

// Copies at most size - 1 characters of text, terminated.
void copy_cut(wchar_t* to, std::size_t size, const wchar_t* text) {
    const std::size_t count = std::min(std::wcslen(text), size - 1);
    std::wmemcpy(to, text, count);
    to[count] = L'\0';
}

}  // namespace

CBaseDecoderEx::CBaseDecoderEx() {
    m_metaNames[0] = L'\0';
    m_metaValues[0] = L'\0';
}

CBaseDecoderEx::~CBaseDecoderEx() = default;

void CBaseDecoderEx::Initialize() {
    CBaseDecoder::Initialize();
    copy_cut(m_metaNames, QX_META_TEXT_CHARS, getPropertyNames());
}

const wchar_t* CBaseDecoderEx::GetName() { return L"CBaseDecoderEx"; }

void CBaseDecoderEx::LoadMetaInfo() {
    metaInfo_it* meta = getMetaInfo();
    if (!meta)
        return;
    meta->SetFrameId(m_position);
    // The stored frame's pieces, as the in record lays them out.
    meta->Parse(CBaseCodec::GetFrameHeader(), CBaseCodec::GetFrameFooter());
}

const wchar_t* CBaseDecoderEx::getPropertyNames() { return qx_metaPropertyNames(); }

int CBaseDecoderEx::GetRawMetadata(void* /*buffer*/, int /*size*/) { return kNoRawAccess; }

int CBaseDecoderEx::ExportStdMetaInfo(StdMetaInfo_st* info) {
    if (!info)
        return kNullRecord;
    std::memset(info, 0, sizeof *info);
    info->flags = m_position >= 0 ? uint32_t{QX_META_FRAME_ID} : 0u;
    info->frameId = m_position;
    metaInfo_it* meta = getMetaInfo();
    if (!meta)
        return kNoMetaObject;
    GetFrame();  // the values of the frame at the position, not of the frame read last
    qx::codec::read_meta(*meta, *info);
    info->flags |= meta->GetFlags();
    // A pure turn leaves the coordinates as stored; a clip or resize moves them into the request.
    if (m_transcoder.GetTxFlags() >= TX_CLIP) qx::codec::map_geometry(m_transcoder, *info);
    return 0;
}

int CBaseDecoderEx::GetMetaNames(wchar_t* text, int size) {
    log_callStack_ct guard("CBaseDecoder", "GetMetaNames()");
    if (text && size >= 1)
        copy_cut(text, static_cast<std::size_t>(size), m_metaNames);
    return static_cast<int>(std::wcslen(m_metaNames));
}

int CBaseDecoderEx::GetMetaValues(wchar_t* text, int size) {
    if (!text || size < 1)
        return 0;
    if (!GetFrame() || (m_videoInfo.frameHeaderSize < 1 && m_videoInfo.frameFooterSize < 1)) {
        text[0] = L'\0';
        return 0;
    }
    if (metaInfo_it* meta = getMetaInfo()) {
        std::wostringstream values;
        meta->WriteValues(values);
        copy_cut(m_metaValues, QX_META_TEXT_CHARS, values.str().c_str());
    }
    copy_cut(text, static_cast<std::size_t>(size), m_metaValues);
    return static_cast<int>(std::wcslen(m_metaValues));
}
