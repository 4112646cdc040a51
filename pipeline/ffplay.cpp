// Lifecycle, public operations and the delivery step of the player.
#include "ffplay.h"

#include <qx/support/text_convert.h>
#include <qx/support/trace.h>

#include <SDL.h>

#include <platform/unique_fd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// SDL is started by the first open player and stopped with the last; never with a display or
// signal handlers of its own (the host owns both). Players open and close on any thread, so the
// one that starts SDL is seldom the one that stops it: SDL_Init leaves thread data (its error
// buffer) on the starting thread, which only that thread can free, and which SDL_Quit frees only
// for its own; so the starting thread lets go of it at once.
std::mutex g_sdlLock;
int g_sdlUsers = 0;

bool sdl_acquire() {
    std::lock_guard<std::mutex> hold(g_sdlLock);
    if (g_sdlUsers == 0) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0;
        if (!started) {
            av_log(nullptr, AV_LOG_FATAL, "Could not initialize SDL - %s\n", SDL_GetError());
            av_log(nullptr, AV_LOG_FATAL, "(Did you set the DISPLAY variable?)\n");
        }
        SDL_TLSCleanup();
        if (!started) return false;
    }
    ++g_sdlUsers;
    return true;
}

void sdl_release() {
    std::lock_guard<std::mutex> hold(g_sdlLock);
    if (--g_sdlUsers == 0) SDL_Quit();
}

// The miss report is appended to a regular file only: never through a link planted at its name,
// and never into a FIFO or device (whose open alone could block). Null when it cannot be opened.
FILE* open_report(const std::string& path) {
    qx::platform::unique_fd_ct fd = qx::platform::open_fd(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (!fd) return nullptr;
    struct stat st {};
    FILE* f = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) ? ::fdopen(fd.get(), "a") : nullptr;
    if (f) fd.release();  // the stream owns it now
    return f;
}

// Open gives up on a first frame after this long even when nothing reports a failure.
constexpr int kOpenWaitLimitMs = 30000;
constexpr unsigned kOpenPollMs = 100;
// A request waits for its frame as long as the decoder makes progress towards it; this long without
// a decoded frame or a seek under way, it has failed.
constexpr auto kStallLimit = std::chrono::seconds(10);
constexpr unsigned kDeliveryPollMs = 100;
// A request that has seen no decoded frame and no seek this long is planned again, a few times at
// most (a plan that keeps failing must not keep the wait going for ever).
constexpr auto kReplanAfter = std::chrono::milliseconds(200);
constexpr int kMaxReplans = 4;

}  // namespace

ffplay::ffplay() { register_options(true); }

ffplay::~ffplay() { exit_step(m_is); }

ffplay_ct::~ffplay_ct() { Close(); }

int ffplay_ct::Open(const wchar_t* path, const wchar_t* unused) {
    (void)unused;
    if (!path) {
        Close();
        QXL_TraceW(nullptr, 0, L"ffplay_ct.Open(NULL, %ls)\r\n", L"NULL");
        return kPlayNullPath;
    }
    // Converted whole: a path cut to a scratch slot would name another file.
    return Open(qx::support::to_utf8(path).c_str());
}

int ffplay_ct::Open(const char* utf8Path) {
    Close();
    if (!utf8Path) {
        QXL_TraceA(nullptr, 0, "ffplay_ct.Open(NULL, %s)\r\n", "NULL");
        return kPlayNullPath;
    }
    QXL_TraceA(nullptr, 0, "ffplay_ct.Open(%s, %s)\r\n", utf8Path, "(null)");
    // The path is an argument of its own after the end of the options: no character of a file name
    // (a quote, a leading '-') can become an option. A file called "-" is not standard input.
    std::string path = std::strcmp(utf8Path, "-") == 0 ? "file:-" : utf8Path;
    char program[] = "ffplay_ct";
    char dashI[] = "-i";
    char endOfOptions[] = "--";
    char* argv[] = {program, dashI, endOfOptions, path.data(), nullptr};
    const int opened = main(4, argv);
    if (opened < 0) Close();  // a failed open leaves the player as closed as it was before
    return opened;
}

int ffplay::main(int argc, char** argv) {
    av_freep(&input_filename);  // each open names its own input
    prescan_options(argc, argv);
    av_dict_set(&sws_dict, "flags", "bicubic", 0);
    const int parsed = parse_options(argc, argv, static_cast<int (cmdutils::*)(const char*)>(&UserOpts::opt_input_file));
    if (parsed < 0) return parsed;
    m_inputName = input_filename ? input_filename : "";
    if (m_inputName.empty()) {
        av_log(nullptr, AV_LOG_INFO, "Simple media player\n");
        av_log(nullptr, AV_LOG_INFO, "usage: %s [options] input_file\n", "Movara");
        av_log(nullptr, AV_LOG_FATAL, "An input file must be specified\n");
        QXL_TraceA(nullptr, 0, "ffplay_ct.main(): An input file must be specified\r\n");
        return kPlayNoInput;
    }
    if (!sdl_acquire()) return kPlayOpenFailed;
    m_sdlStarted = true;

    if (const int opened = stream_open(m_inputName, file_iformat); opened < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Failed to initialize VideoState!\n");
        exit_step(nullptr);
        return opened == -1 ? kPlayOpenFailed : opened;
    }

    // Wait for frame 0, but notice a video thread that ended, the end of the input without a frame
    // and a read error instead of waiting for ever.
    stream_state_st* is = m_is;
    for (int waited = 0; m_display.load() < 0; waited += static_cast<int>(kOpenPollMs)) {
        const bool videoEnded = !is->viddec.running.load();
        const bool inputEnded = is->eof.load() && is->videoq.nb_packets() == 0 && is->viddec.finished.load() != 0;
        if (videoEnded || is->readError.load() || waited >= kOpenWaitLimitMs || inputEnded) {
            if (m_display.load() >= 0) break;
            QXL_TraceA(nullptr, 0, "ffplay.Open(%s): no first frame (%s)\r\n", m_inputName.c_str(),
                       videoEnded ? "video thread ended" : is->readError.load() ? "read error" : "timed out");
            exit_step(is);
            return kPlayOpenFailed;
        }
        m_frameDelivered.WaitTimeout(nullptr, kOpenPollMs);
    }
    return 0;
}

void ffplay::exit_step(stream_state_st* is) {
    if (is) stream_close(is);
    free_options();
    if (m_sdlStarted) {
        sdl_release();
        m_sdlStarted = false;
    }
}

void ffplay_ct::Close() {
    if (m_is) {
        QXL_TraceA(nullptr, 0, "ffplay_ct.Close()\r\n");
        exit_step(m_is);
    }
    m_frameCount = -1;
    m_duration = -1.0;
    m_keyInterval = -1;
    m_indexInUse = nullptr;
    sync_lock_guard hold(m_deliveryLock);
    m_display = -1;
    m_failedFrame = -1;
    m_curPts = -1.0;
    m_curSerial = 0;
    m_picture.reset();
    av_frame_unref(m_shownPlanes.get());
    m_pictureCurrent = false;
    m_planesWanted = false;
    m_decoded = -1;
    m_seekTarget = 0;
    m_requested = -1;
}

int ffplay_ct::SetPosition(int n) {
    sync_lock_guard hold(m_deliveryLock);  // the locks in the order GetFrameBuffer takes them
    return seek_by_frame_number(n, true);
}

uint8_t* ffplay_ct::GetFrameBuffer(int n) {
    sync_lock_guard hold(m_deliveryLock);
    if (!m_is) return nullptr;
    serve_request(n);
    if (!m_pictureCurrent && picture_from_shown_planes(m_is) < 0) return nullptr;
    return m_picture ? m_picture->data : nullptr;
}

const AVFrame* ffplay_ct::GetFramePlanes(int n) {
    sync_lock_guard hold(m_deliveryLock);
    if (!m_is) return nullptr;
    m_planesWanted = true;
    serve_request(n);
    return m_shownPlanes->buf[0] ? m_shownPlanes.get() : nullptr;
}

void ffplay_ct::serve_request(int n) {
    if (n >= 0) seek_by_frame_number(n, true);
    if (!wait_for_request()) {
        write_miss_report();
    } else {
        resume_interrupted_index();
    }
}

void ffplay_ct::resume_interrupted_index() {
    // A request served while the index was being built interrupted the indexing once the decoder
    // came to rest past it: go on with it.
    if (m_state.load() == QX_PLAY_PAUSED && m_indexInUse.load() && m_indexState.load() >= 0) resume_indexing();
}

int ffplay_ct::GetBufferingPos() {
    if (!m_is.load()) return kPlayNotOpen;
    // A host that waits for the count may only poll this after its last request.
    resume_interrupted_index();
    return index_progress();
}

bool ffplay_ct::wait_for_request() {
    stream_state_st* is = m_is;
    int decoded = m_decoded.load();
    auto lastProgress = std::chrono::steady_clock::now();
    auto lastPlan = lastProgress;
    int replans = 0;
    while (m_display.load() != m_requested.load()) {
        if (!is->viddec.running.load() || is->abortRequest.load() || m_failedFrame == m_requested.load()) return false;
        if (deliver_left_frame(is)) continue;
        m_frameDelivered.WaitTimeout(&m_deliveryLock, kDeliveryPollMs);
        const auto now = std::chrono::steady_clock::now();
        if (m_decoded.load() != decoded || seek_pending(is)) {
            decoded = m_decoded.load();
            lastProgress = now;
        } else if (now - lastProgress >= kStallLimit) {
            return false;
        } else if (replans < kMaxReplans && now - std::max(lastProgress, lastPlan) >= kReplanAfter) {
            // No frame comes and no seek is on its way to this one (the frame was dropped from the
            // queue meanwhile, or the decoder rests): plan the request again from where it is.
            QXL_TraceA(nullptr, 0, "ffplay.GetFrameBuffer(%s): frame %d planned again (decoded %d)\r\n",
                       m_inputName.c_str(), m_requested.load(), decoded);
            ++replans;
            lastPlan = now;
            seek_by_frame_number(m_requested.load(), false);
        }
    }
    return true;
}

void ffplay_ct::write_miss_report() {
    FILE* f = open_report(m_inputName + ".log");
    if (!f) return;
    frame_queue_ct& q = m_is.load()->pictq;
    std::fprintf(f, "ffplay.GetFrameBuffer(%d) >> decoded=%d display=%d pqsize=%d\n", m_requested.load(),
                 m_decoded.load(), m_display.load(), q.size() - (q.shown() ? 1 : 0));
    sync_lock_guard queueHold(q.mutex());
    const int capacity = q.capacity(), rindex = q.rindex(), windex = q.windex();
    for (int i = 0; i < capacity; ++i) {
        // The slot at the write position may be being filled by the video thread: not read. Slots
        // never filled hold no frame to report.
        const frame_slot_st* s = i == windex ? nullptr : q.slot_at(i);
        if (!s || s->fno < 0) continue;
        std::fprintf(f, " - pq[%d].fno=%d%s\n", i, s->fno, i == rindex ? " (rindex)" : "");
    }
    std::fclose(f);
}

qx_bitmap_st ffplay_ct::GetPictureInfo() {
    sync_lock_guard hold(m_deliveryLock);
    qx_bitmap_st info{};
    if (m_picture) info = *static_cast<const qx_bitmap_st*>(m_picture.get());
    return info;
}

int ffplay::deliver_awaited(stream_state_st* is, frame_slot_st& slot) {
    sync_lock_guard hold(m_deliveryLock);
    // The request may have moved on since the video thread looked: a caller that got its newer
    // frame from the queue meanwhile is reading it now.
    if (slot.fno != m_requested.load()) return 0;
    if (slot.fno != m_display.load()) return deliver(is, slot);
    m_curSerial = slot.serial;
    m_curPts = slot.pts;
    m_curPos = slot.pos;
    return 0;
}

int ffplay::deliver(stream_state_st* is, frame_slot_st& slot) {
    sync_lock_guard hold(m_deliveryLock);
    if (!m_picture) return -1;
    // Pictures are converted only when delivered, straight from the decoded frame; once the caller
    // takes the planes, only when a picture is asked for.
    const bool pictureLater = m_planesWanted.load() && slot.frame->buf[0];
    const int result = pictureLater ? 0 : ff_convert_frame(&is->sws, slot.frame.get(), m_picture.get());
    if (result < 0) {
        // The picture still holds the frame before: it must not be taken for this one.
        QXL_TraceA(nullptr, 0, "ffplay.deliver(%s): frame %d cannot be converted (%d)\r\n", is->filename.c_str(),
                   slot.fno, result);
        m_failedFrame = slot.fno;
        m_frameDelivered.Notify();
        return result;
    }
    m_failedFrame = -1;
    keep_shown_planes(slot);
    m_pictureCurrent = !pictureLater;
    m_curSerial = slot.serial;
    m_curPts = slot.pts;
    m_curPos = slot.pos;
    m_curWidth = slot.width;
    m_curHeight = slot.height;
    m_display = slot.fno;
    m_leftForCaller = -1;
    m_frameDelivered.Notify();
    return result;
}
