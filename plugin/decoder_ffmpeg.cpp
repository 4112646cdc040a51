#include "decoder_ffmpeg.h"

#include "transcoding.h"

#include <qx/image/bitmap.h>
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include <algorithm>
#include <cwchar>

namespace {

const VideoInfo1_st kDefaultVideoInfo = {
    sizeof(VideoInfo1_st), 0, 0, QX_PXF_24bppRGB, 0, 0, 0, 0, 0, 0, -1, 0.0f, 0.0f, 0.0f,
};

}  // namespace

DecoderFFmpeg::~DecoderFFmpeg() {
    m_player.Close();
    CBaseDecoder::Close();
}

const VideoInfo1_st& DecoderFFmpeg::getDefaultVideoInfo() const { return kDefaultVideoInfo; }

const wchar_t* DecoderFFmpeg::GetName() { return L"DecoderFFmpeg"; }

int DecoderFFmpeg::Load(const wchar_t* path) {
    Close();
    const int opened = m_player.Open(path);
    if (opened < 0) {
        // Nothing of the file before may still look loaded: no position, no frames.
        m_cachedIndex = -1;
        m_position = -1;
        m_videoInfo.frameCount = -1;
        m_videoOutInfo.frameCount = -1;
        return static_cast<int>(0xC0000000u | (static_cast<unsigned>(opened) & 0xFFFFu));
    }
    const qx_bitmap_st picture = m_player.GetPictureInfo();
    VideoInfo1_st& in = m_videoInfo;
    // The player delivers 24-bit BGR whatever Load2 was told: the record must say what the frames are.
    in.width = picture.width;
    in.height = picture.height;
    in.bytePerLine = picture.bytePerLine;
    in.pixelFormat = QX_PXF_24bppRGB;
    in.firstFrame = 0;
    in.frameCount = m_player.FrameCount();
    const AVRational rate = m_player.FrameRate();
    in.frameRate = rate.den ? static_cast<float>(static_cast<double>(rate.num) / rate.den) : 0.0f;
    m_cachedIndex = -1;
    m_position = 0;
    LogVideoInfo(in);
    // The base class's 260-character name takes only a path that fits whole: a cut one would name
    // another file. The whole path is kept for this class's own messages.
    m_path = path;
    if (m_path.size() < QX_CODEC_PATH_CHARS) std::wmemcpy(m_fileName, path, m_path.size() + 1);
    m_videoOutInfo = in;
    if (!GetFrame()) m_position = -1;
    return m_position;
}

void DecoderFFmpeg::Close() {
    m_fileName[0] = L'\0';
    m_path.clear();
    m_player.Close();
    CBaseDecoder::Close();
}

int DecoderFFmpeg::GetPosition() { return m_cachedIndex; }

int DecoderFFmpeg::SetPosition(int index) {
    const int before = m_position;
    int position;
    if (m_player.IsOpen() && GetBufferingPos() >= 0) {
        // Until the index reaches the end the count is only the container's claim (or none): the
        // player serves frames past a short claim, so a request is bounded by what it can reach.
        position = std::clamp(index, m_videoOutInfo.firstFrame, m_player.last_frame_bound());
        m_position = position;
    } else {
        position = CBaseDecoder::SetPosition(index);
    }
    if (position != before && position >= 0) m_player.SetPosition(position);
    return position;
}

int DecoderFFmpeg::GetBufferingPos() {
    if (!m_player.IsOpen()) return qx_codecStatus(0, QX_CODEC_NOT_OPEN);  // nothing to index
    const int progress = m_player.GetBufferingPos();
    if (progress < 0) m_videoOutInfo.frameCount = -progress;
    return progress;
}

void* DecoderFFmpeg::GetMainHeader() { return nullptr; }

void* DecoderFFmpeg::GetFrame() {
    if (m_position < 0) return nullptr;
    if (m_position == m_cachedIndex && m_frame) return m_frame;
    // The player waits for the frame asked for with SetPosition, or tells that it cannot come.
    m_frame = m_player.GetFrameBuffer(-1);
    m_cachedIndex = m_player.display();
    if (m_cachedIndex != m_player.requested()) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ DecoderFFmpeg.GetFrame(\"%ls\") frame %d did not arrive (the "
                                                 L"picture is frame %d)",
                                                 m_path.c_str(), m_position, m_cachedIndex));
        m_frame = nullptr;
        m_cachedIndex = -1;
        return nullptr;
    }
    // A request past the end that the final count shows got the last frame.
    m_position = m_cachedIndex;
    // The out record may ask for another picture (SetVideoInfo): give GetFrameImage a filled one.
    if (m_frame && transcoder_converts(m_transcoder)) {
        const int status = m_transcoder.Transcoding(m_frame, true);
        if (status < 0) {
            QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ DecoderFFmpeg.GetFrame(\"%ls\") frame %d cannot be converted "
                                                     L"(0x%08X)",
                                                     m_path.c_str(), m_cachedIndex, static_cast<unsigned>(status)));
            // As the base decoder: no frame rather than a blank picture, and the next call tries again.
            m_frame = nullptr;
            m_cachedIndex = -1;
        }
    }
    return m_frame;
}


int DecoderFFmpeg::GetFramePlanes(QX_FramePlanes_st* planes) {
    if (planes->size < static_cast<int>(sizeof *planes)) return QX_PLUGIN_RECORD_TOO_SMALL;
    if (m_position < 0 || !m_player.IsOpen()) return 1;
    const AVFrame* f = m_player.GetFramePlanes(-1);
    // The picture of GetFrame is not made for this frame; GetFrame asks for it when it is wanted.
    m_frame = nullptr;
    m_cachedIndex = m_player.display();
    const AVPixFmtDescriptor* d = f ? av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format)) : nullptr;
    if (!d || m_cachedIndex != m_player.requested()) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ DecoderFFmpeg.GetFramePlanes(\"%ls\") frame %d did not arrive "
                                                 L"(the decoder holds frame %d)",
                                                 m_path.c_str(), m_position, m_cachedIndex));
        return 1;
    }
    m_position = m_cachedIndex;
    const int size = planes->size;
    *planes = QX_FramePlanes_st{};
    planes->size = size;
    planes->frame = m_cachedIndex;
    planes->width = f->width;
    planes->height = f->height;
    planes->pixelFormat = f->format;
    planes->planeCount = av_pix_fmt_count_planes(static_cast<AVPixelFormat>(f->format));
    planes->bitDepth = d->comp[0].depth;
    planes->chromaShiftX = d->log2_chroma_w;
    planes->chromaShiftY = d->log2_chroma_h;
    planes->colorSpace = f->colorspace;
    planes->colorRange = f->color_range;
    planes->colorPrimaries = f->color_primaries;
    planes->colorTransfer = f->color_trc;
    planes->chromaLocation = f->chroma_location;
    for (int p = 0; p < planes->planeCount && p < 4; ++p) {
        planes->data[p] = f->data[p];
        planes->stride[p] = f->linesize[p];
    }
    return 0;
}
