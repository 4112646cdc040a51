// Opening and closing an input: demuxer, video decoder, queues and the two threads.
#include "decoder_threads.h"
#include "ffplay.h"
#include "log_line.h"
#include "input_file.h"
#include "video_facts.h"

#include <qx/support/trace.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace {

// True when the stream's time stamps pass the wrap of their field (33-bit MPEG ones every 26.5
// hours): the demuxer then gives times below 0 or beyond the field.
bool timestamps_wrap(const AVStream* st) {
    if (st->pts_wrap_bits >= 63 || st->start_time == AV_NOPTS_VALUE) return false;
    const int64_t field = int64_t(1) << st->pts_wrap_bits;
    return st->start_time < 0 || (st->duration > 0 && st->start_time + st->duration >= field);
}

int decode_interrupt_cb(void* ctx) { return static_cast<stream_state_st*>(ctx)->abortRequest.load(); }

bool is_realtime(const AVFormatContext* s) {
    if (!std::strcmp(s->iformat->name, "rtp") || !std::strcmp(s->iformat->name, "rtsp") ||
        !std::strcmp(s->iformat->name, "sdp"))
        return true;
    return s->pb && s->url && (!std::strncmp(s->url, "rtp:", 4) || !std::strncmp(s->url, "udp:", 4));
}

// The video stream: with a specifier, the first video stream it matches (-1 when none does, which
// is logged), else FFmpeg's best one.
int select_video_stream(AVFormatContext* ic, const char* wanted, const std::string& filename) {
    int chosen = -1;
    for (unsigned i = 0; wanted && i < ic->nb_streams && chosen < 0; ++i)
        if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            avformat_match_stream_specifier(ic, ic->streams[i], wanted) > 0)
            chosen = static_cast<int>(i);
    if (wanted && chosen < 0) {
        // The trace also names the file; the log line keeps its established wording.
        av_log(nullptr, AV_LOG_ERROR, "Stream specifier %s does not match any %s stream\n", wanted, "video");
        QXL_TraceA(nullptr, 0, "%s: stream specifier %s does not match any video stream\r\n", filename.c_str(), wanted);
        return AVERROR_STREAM_NOT_FOUND;
    }
    return av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, chosen, -1, nullptr, 0);
}

int run_read_thread(void* arg) {
    auto* is = static_cast<stream_state_st*>(arg);
    return is->owner->read_thread(is);
}

int run_video_thread(void* arg) {
    auto* is = static_cast<stream_state_st*>(arg);
    const int r = is->owner->video_thread(is);
    is->viddec.running = false;
    return r;
}

}  // namespace

int ffplay::stream_open(const std::string& filename, const AVInputFormat* iformat) {
    auto* is = new stream_state_st;
    is->owner = this;
    is->filename = filename;
    is->iformat = iformat;
    if (is->videoq.init() < 0 || is->pictq.init(&is->videoq, 3, 0) < 0) {
        delete is;
        return AVERROR(ENOMEM);
    }
    is->pictq.set_delivery([this, is](frame_slot_st& slot) { return deliver(is, slot); });
    // Published before any thread starts: the threads reach the state through the player too.
    m_is = is;
    if (const int opened = open_input(is); opened < 0) {
        stream_close(is);
        return opened;
    }
    is->readTid = SDL_CreateThread(run_read_thread, "read_thread", is);
    if (!is->readTid) {
        log_line(AV_LOG_FATAL, "SDL_CreateThread(): %s", SDL_GetError());
        stream_close(is);
        return AVERROR(ENOMEM);
    }
    return 0;
}

int ffplay::open_input(stream_state_st* is) {
    AVFormatContext* ic = avformat_alloc_context();
    if (!ic) {
        av_log(nullptr, AV_LOG_FATAL, "Could not allocate context.\n");
        return AVERROR(ENOMEM);
    }
    ic->interrupt_callback.callback = decode_interrupt_cb;
    ic->interrupt_callback.opaque = is;
    const input_name_st name = input_name(is->filename);
    if (!name.url) {
        is->input = std::make_unique<input_file_ct>();
        const int opened = is->input->open(name.path);
        if (opened < 0) {
            char text[AV_ERROR_MAX_STRING_SIZE];
            av_strerror(opened, text, sizeof text);
            log_line(AV_LOG_ERROR, "%s: %s", is->filename.c_str(), text);
            avformat_free_context(ic);
            return opened;
        }
        ic->pb = is->input->io();
        if (!ic->pb) {
            avformat_free_context(ic);
            return AVERROR(ENOMEM);
        }
    }
    AVDictionary* formatOpts = nullptr;
    av_dict_copy(&formatOpts, format_opts, 0);
    av_dict_set(&formatOpts, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
    int err = avformat_open_input(&ic, name.path.c_str(), is->iformat, &formatOpts);
    const AVDictionaryEntry* unknown = err >= 0 ? av_dict_get(formatOpts, "", nullptr, AV_DICT_IGNORE_SUFFIX) : nullptr;
    if (unknown && std::strcmp(unknown->key, "scan_all_pmts") == 0)
        unknown = av_dict_get(formatOpts, "", unknown, AV_DICT_IGNORE_SUFFIX);
    if (unknown) {
        log_line(AV_LOG_ERROR, "Option %s not found.", unknown->key);
        av_dict_free(&formatOpts);
        is->ic = ic;
        return AVERROR_OPTION_NOT_FOUND;
    }
    av_dict_free(&formatOpts);
    if (err < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE];
        av_strerror(err, text, sizeof text);
        log_line(AV_LOG_ERROR, "%s: %s", is->filename.c_str(), text);
        return -1;  // avformat_open_input has freed the context
    }
    is->ic = ic;
    av_format_inject_global_side_data(ic);
    if (genpts) ic->flags |= AVFMT_FLAG_GENPTS;
    stream_options_ct streamOpts(ic, codec_opts);
    if (avformat_find_stream_info(ic, streamOpts.data()) < 0)
        av_log(nullptr, AV_LOG_WARNING, "%s: could not find codec parameters\n", is->filename.c_str());
    if (ic->pb) {
        ic->pb->eof_reached = 0;
        m_fileSize = avio_size(ic->pb);
        QXL_TraceA(nullptr, 0, "ffplay.avio_size(ic->pb) = %lld\r\n", static_cast<long long>(m_fileSize));
    }
    if (seek_by_bytes < 0)
        is->seekByBytes = (ic->iformat->flags & AVFMT_TS_DISCONT) && std::strcmp("ogg", ic->iformat->name) != 0;
    else
        is->seekByBytes = seek_by_bytes != 0;
    QXL_TraceA(nullptr, 0, "ffplay.seek_by_bytes = %d\r\n", is->seekByBytes ? 1 : 0);
    is->realtime = is_realtime(ic);
    is->infiniteBuffer = infinite_buffer >= 1 || (infinite_buffer < 0 && is->realtime);
    if (show_status) av_dump_format(ic, 0, is->filename.c_str(), 0);

    for (unsigned i = 0; i < ic->nb_streams; ++i) ic->streams[i]->discard = AVDISCARD_ALL;
    const char* wanted = wanted_stream_spec[AVMEDIA_TYPE_VIDEO];
    const int video = select_video_stream(ic, wanted, is->filename);
    if (video < 0 || stream_component_open(is, video) < 0) {
        log_line(AV_LOG_FATAL, "Failed to open file '%s' or configure filtergraph", is->filename.c_str());
        return video < 0 ? AVERROR_STREAM_NOT_FOUND : -1;
    }

    if (!is->seekByBytes && timestamps_wrap(is->videoSt) && !(ic->iformat->flags & AVFMT_NO_BYTE_SEEK)) {
        // The demuxer unwraps time stamps as it reads, but a seek by time across the wrap lands
        // at the end of the file: such a stream is sought by bytes.
        is->seekByBytes = true;
        QXL_TraceA(nullptr, 0, "ffplay.seek_by_bytes = 1 (time stamps wrap in %s)\r\n", is->filename.c_str());
    }
    const video_facts_st facts = probe_video_facts(ic, is->videoSt);
    m_frameRate = facts.frameRate;
    // A cover picture is one frame whatever the duration of the audio beside it says.
    m_frameCount = is->videoSt->disposition & AV_DISPOSITION_ATTACHED_PIC ? 1 : facts.frameCount;
    m_containerCount = m_frameCount.load();
    m_duration = facts.durationSec;
    m_timebaseXfps = facts.timebaseXfps;
    m_fps = static_cast<float>(av_q2d(m_frameRate));

    // The output picture, the size of the coded video.
    const AVCodecParameters* par = is->videoSt->codecpar;
    {
        sync_lock_guard hold(m_deliveryLock);
        m_picture = std::make_unique<ff_bitmap_ct>();
        m_display = -1;
        m_curPts = -1.0;
        m_curSerial = 0;
        m_curWidth = par->width;
        m_curHeight = par->height;
        if (m_picture->Create(par->width, par->height) <= 0) {
            m_picture.reset();
            return AVERROR(ENOMEM);
        }
    }
    m_indexState = 0;

    // Every input but a single frame gets an index: it is what finds the true count when the
    // container gives none or claims more than the index could hold. Those start small and grow.
    const int count = m_frameCount.load();
    m_index.clear();
    m_indexLoadedLast = -1;
    m_indexDirty = false;
    if (count != 1 && m_index.resize(index_start_capacity()) == 0) {
        m_indexInUse = &m_index;
        // The ".idx" beside the media is the index of the stream chosen by default.
        if (wanted) m_indexPath.clear();
        else m_indexPath = m_indexFileWanted.empty() ? is->filename + ".idx" : m_indexFileWanted;
    } else {
        m_indexInUse = nullptr;
        m_indexPath.clear();
    }

    // The video thread starts last, when everything it reads is in place.
    is->videoq.start();
    is->viddec.running = true;
    is->viddec.thread = SDL_CreateThread(run_video_thread, "decoder_thread", is);
    if (!is->viddec.thread) {
        is->viddec.running = false;
        log_line(AV_LOG_ERROR, "SDL_CreateThread(): %s", SDL_GetError());
        return AVERROR(ENOMEM);
    }
    return 0;
}

int ffplay::stream_component_open(stream_state_st* is, int streamIndex) {
    AVFormatContext* ic = is->ic;
    if (streamIndex < 0 || streamIndex >= static_cast<int>(ic->nb_streams)) return kPlayNoSuchStream;
    AVStream* st = ic->streams[streamIndex];
    AVCodecContext* avctx = avcodec_alloc_context3(nullptr);
    if (!avctx) return AVERROR(ENOMEM);
    is->viddec.avctx = avctx;
    int err = avcodec_parameters_to_context(avctx, st->codecpar);
    if (err < 0) return err;
    avctx->pkt_timebase = st->time_base;
    const AVCodec* codec = video_codec_name ? avcodec_find_decoder_by_name(video_codec_name)
                                            : avcodec_find_decoder(avctx->codec_id);
    if (!codec) {
        if (video_codec_name) {
            log_line(AV_LOG_WARNING, "No codec could be found with name '%s'", video_codec_name);
        } else {
            log_line(AV_LOG_WARNING, "No codec could be found with id %d", avctx->codec_id);
        }
        return AVERROR(EINVAL);
    }
    avctx->codec_id = codec->id;
    if (fast) avctx->flags2 |= AV_CODEC_FLAG2_FAST;
    int reduction = lowres;
    if (reduction > codec->max_lowres) {
        log_line(AV_LOG_WARNING, "The maximum value for lowres supported by the decoder is %d", codec->max_lowres);
        reduction = codec->max_lowres;
    }
    // FFmpeg 5.1 frames are always reference counted: no "refcounted_frames" option any more.
    AVDictionary* opts = filter_codec_opts(codec_opts, avctx->codec_id, ic, st, codec);
    av_dict_set(&opts, "threads", "auto", AV_DICT_DONT_OVERWRITE);
    avctx->thread_type = decoder_thread_type(codec, avctx->width, avctx->height);
    if (reduction > 0) av_dict_set_int(&opts, "lowres", reduction, 0);
    err = avcodec_open2(avctx, codec, &opts);
    const AVDictionaryEntry* left = av_dict_get(opts, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    if (err >= 0 && left) {
        log_line(AV_LOG_ERROR, "Option %s not found.", left->key);
        err = AVERROR_OPTION_NOT_FOUND;
    }
    av_dict_free(&opts);
    if (err < 0) return err;
    is->viddec.pkt = av_packet_alloc();
    if (!is->viddec.pkt) return AVERROR(ENOMEM);
    is->eof = 0;
    st->discard = AVDISCARD_DEFAULT;
    is->videoStream = streamIndex;
    is->videoSt = st;
    return 0;
}

void ffplay::stream_component_close(stream_state_st* is) {
    decoder_st& d = is->viddec;
    is->videoq.abort();
    is->pictq.signal();
    if (d.thread) {
        SDL_WaitThread(d.thread, nullptr);
        d.thread = nullptr;
    }
    is->videoq.flush();
    av_packet_free(&d.pkt);
    avcodec_free_context(&d.avctx);
    if (is->videoSt) is->videoSt->discard = AVDISCARD_ALL;
    is->videoStream = -1;
    is->videoSt = nullptr;
}

void ffplay::stream_close(stream_state_st* is) {
    is->abortRequest = 1;
    is->continueReadThread.Signal();
    {
        sync_lock_guard hold(m_requestLock);  // the paused video thread checks the flag under it
        m_requestCond.Signal();
    }
    if (is->readTid) SDL_WaitThread(is->readTid, nullptr);
    is->readTid = nullptr;
    stream_component_close(is);

    // Both threads have stopped: nothing else touches the index now. A table from the packets is
    // written once decoding has confirmed it to the end of the stream.
    const bool grew = m_indexDirty.load() && m_index.last() > m_indexLoadedLast.load();
    const bool confirmedTable = is->packetScan && is->packetScan->adopted() && m_indexState.load() < 0;
    is->packetScan.reset();
    if (m_indexInUse.load() && !m_indexPath.empty() && (grew || confirmedTable)) m_index.save(m_indexPath);
    m_indexDirty = false;

    avformat_close_input(&is->ic);
    {
        sync_lock_guard hold(m_deliveryLock);
        sws_freeContext(is->sws);
        is->sws = nullptr;
    }
    delete is;
    m_is = nullptr;
    m_frameDelivered.Signal();
    m_requestCond.Signal();
}
