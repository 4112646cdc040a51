// The metadata codec classes over our own footer layout.
#include <qx/codec/std_meta_info.h>

CStdMetaDecoder::CStdMetaDecoder() = default;
CStdMetaDecoder::~CStdMetaDecoder() = default;
const wchar_t* CStdMetaDecoder::GetName() { return L"CStdMetaDecoder"; }

metaInfo_it* CStdMetaDecoder::getMetaInfo() {
    m_meta.SetFooterSize(m_videoInfo.frameFooterSize);  // the stored frames' layout
    return &m_meta;
}

CStdMetaEncoder::CStdMetaEncoder() = default;
CStdMetaEncoder::~CStdMetaEncoder() = default;
const wchar_t* CStdMetaEncoder::GetName() { return L"CStdMetaEncoder"; }

metaInfo_it* CStdMetaEncoder::getMetaInfo() {
    m_meta.SetFooterSize(m_videoInfo.frameFooterSize);  // the file's layout
    return &m_meta;
}
