// The player instance: opens one media file and hands out its video frames by frame number, each
// as a 24-bit BGR picture in an output bitmap that the instance owns.
//
// Threads: the caller's thread runs the public operations (one caller at a time); the read thread
// demultiplexes and carries out seeks; the video thread decodes, numbers, indexes and delivers.
// Shared numbers are atomics. The delivery lock serialises every write of the output picture and
// the current-picture record (deliveries from the video thread and from the caller's thread) and is
// taken before any queue or index lock.
#pragma once

#include "ff_bitmap.h"
#include "ffmpeg.h"
#include "frame_index.h"
#include "stream_state.h"
#include "sync/sync_condition.h"
#include "sync/sync_mutex.h"
#include "options/user_opts.h"

#include <qx/image/bitmap.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// Pipeline states.
enum ffplay_state_et { QX_PLAY_PROBING = 0, QX_PLAY_INDEXING = 1, QX_PLAY_RUNNING = 2, QX_PLAY_PAUSED = 3 };

// An index of a count the container does not give (or one too large to believe) starts this big
// and grows with the decode.
constexpr int kIndexStartCapacity = 1 << 16;

// Result codes of the player besides FFmpeg's own.
constexpr int kPlayNullPath = -4039;    // Open without a path
constexpr int kPlayOpenFailed = -4;     // the input cannot be read as media or gives no first frame
constexpr int kPlayNoInput = -1;        // no input file named
constexpr int kPlayNotOpen = -3897;     // a seek on a closed player; the buffering position then
constexpr int kPlayNoSuchStream = -2182;  // a stream index the input does not have
// FFmpeg's codes with which Open tells the reasons a host can act on.
constexpr int kPlayNotFound = AVERROR(ENOENT);         // no such file
constexpr int kPlayIsFolder = AVERROR(EISDIR);         // the path names a folder
constexpr int kPlayNotRegular = AVERROR(ENOTSUP);      // a FIFO, a device or a socket
constexpr int kPlayNoVideo = AVERROR_STREAM_NOT_FOUND; // the file holds no video stream

// The pipeline itself, configured through the option engine; ffplay_ct puts the public operations
// on it.
class ffplay : public UserOpts {
public:
    ffplay();
    ~ffplay() override;
    ffplay(const ffplay&) = delete;
    ffplay& operator=(const ffplay&) = delete;

    // ---- used across the pipeline's files (not by callers of the player) ----
    int main(int argc, char** argv);       // parses the arguments, opens the input, waits for frame 0
    void exit_step(stream_state_st* is);   // closes a stream state (may be null) and frees options

    // Stream opening and the read thread.
    // 0 with m_is set and the threads started, or the failure of open_input (the state is gone).
    int stream_open(const std::string& filename, const AVInputFormat* iformat);
    // 0; an input_file_ct::open failure; AVERROR_STREAM_NOT_FOUND when there is no video stream;
    // -1 or another negative code when FFmpeg cannot open or decode it.
    int open_input(stream_state_st* is);
    int stream_component_open(stream_state_st* is, int streamIndex);
    void stream_component_close(stream_state_st* is);
    void stream_close(stream_state_st* is);
    // Posts a seek for the read thread. A seek for a requested frame (`forFrame`) replaces a pending
    // one, as does one told to `replace` it; any other is ignored while one is pending. A seek
    // posted while the read thread carries out another is carried out after it. A rewind goes to
    // the start of the stream, whose first frame is frame 0. A request for the shown frame may
    // cancel a seek made for a frame.
    // True when posted. The caller sets the pipeline state the landing is to find before it posts.
    bool stream_seek(stream_state_st* is, int64_t pos, bool byBytes, bool rewind, bool replace = false,
                     bool forFrame = false);
    int read_thread(stream_state_st* is);
    bool seek_pending(stream_state_st* is);
    // Drops a pending seek made for a requested frame (not yet taken by the read thread).
    void cancel_frame_seek(stream_state_st* is);

    // Video decoding, frame numbering and pictures.
    int decoder_decode_frame(stream_state_st* is, AVFrame* frame);
    int video_thread(stream_state_st* is);
    // The number of a frame a seek landed on, from its time stamp: the index's where it holds the
    // frame, else the estimate from the frame rate; -1 past the frames an index holds.
    int frame_number(stream_state_st* is, const AVFrame* frame);
    int queue_picture(stream_state_st* is, AVFrame* frame, int64_t pos, int serial);
    void toggle_pause(stream_state_st* is, bool pause);
    // Puts the slot's picture into the output picture and makes it the one shown. A picture that
    // cannot be converted is not shown: display and the output picture keep the frame before.
    // The decoded frame itself is kept too (shown_planes.cpp); once a caller has asked for
    // planes, the picture is left to be made when a caller asks for it.
    int deliver(stream_state_st* is, frame_slot_st& slot);
    // Video thread: delivers a decoded frame when it is the one the caller waits for, decided under
    // the delivery lock. A frame already in the output picture is not copied again (the caller may
    // be reading it); the picture only takes the slot's serial, so that the queue finds its
    // neighbours.
    int deliver_awaited(stream_state_st* is, frame_slot_st& slot);
    // Under the delivery lock (shown_planes.cpp): keeps a reference to the slot's decoded frame
    // as the shown frame's planes (none when the slot no longer holds it).
    void keep_shown_planes(const frame_slot_st& slot);
    // Under the delivery lock: makes the output picture from the shown planes when it does not
    // hold the shown frame yet. 0, or the conversion's failure (the picture is then not current).
    int picture_from_shown_planes(stream_state_st* is);
    // Reading in sequence (video thread, before the slot is pushed): the frame the reader waits for
    // is left to the reader's thread to convert (true: queue it and hand_to_caller it instead of
    // delivering it).
    bool leave_to_caller(stream_state_st* is, const frame_slot_st& slot);
    void hand_to_caller(int fno);
    // Caller's thread, under the delivery lock: delivers the requested frame the video thread left
    // queued. False when none was left for the request (or it is gone: the request is planned again).
    bool deliver_left_frame(stream_state_st* is);
    // At the end of the stream: the count becomes what was decoded. False when the index came
    // from the file and claims frames after the end (it must be rebuilt).
    bool finish_indexing(stream_state_st* is);
    // At an end of the stream that no numbered frame reached: the index being built goes on from
    // where it is known, or from frame 0 when it did so `resumes` times without a landing that
    // could be numbered. False when there was nothing to do (a seek to come, an index complete).
    bool index_after_unnumbered_end(stream_state_st* is, int resumes);
    // Takes the ".idx" file's entries (load result `loaded`) after the decoder's own up to `own`,
    // or drops them when they do not fit the media.
    void adopt_index_file(stream_state_st* is, int loaded, int own);
    // Forgets every entry after `own` and the count the file claimed.
    void drop_loaded_index(int own);
    // The file's index disagrees with the media: start over from frame 0 without it.
    void refute_loaded_index(stream_state_st* is, const char* why, int frame);
    // Without an index file: reads the frame table from the packets on a thread of its own.
    void start_packet_scan(stream_state_st* is);
    // Once the scan is done (video thread): its table becomes the index, to be confirmed by
    // decoding, when it agrees with the frames decoded so far; else decoding numbers the frames.
    void adopt_packet_table(stream_state_st* is);
    int index_start_capacity() const;
    bool is_first_frame(const AVFrame* frame);
    int index_capacity_bound() const;
    // Frames the decoder goes ahead of a reader in sequence before it pauses (0 for other readers),
    // and how few of them may be left before it goes on.
    int read_ahead(stream_state_st* is);
    int refill_mark(stream_state_st* is);

    // Seeking by frame number. `notify`: the caller's request for frame n; else a seek of the
    // video thread's own, which never replaces a pending seek made for a request.
    int seek_by_frame_number(int n, bool notify);
    // The video thread's frame of packet serial `serial` landed after `target`: seeks to `back`
    // unless a newer request has moved the target or a newer seek is pending or carried out.
    bool seek_back_for(stream_state_st* is, int target, int serial, int back);
    int64_t seek_position(int n);
    int64_t frame_to_microseconds(int n);
    void resume_indexing();
    int index_progress();
    // True once the frame count is what the decode found (or no index is kept to find it).
    bool count_final();
    // The highest frame number a request may ask for now.
    int last_frame_bound();

protected:
    std::atomic<stream_state_st*> m_is{nullptr};  // the open input; null when closed
    std::string m_inputName;          // input file, UTF-8 (caller's thread)

    int64_t m_fileSize = 0;
    std::atomic<int> m_state{QX_PLAY_PROBING};
    AVRational m_frameRate{30000, 1001};
    std::atomic<int> m_frameCount{-1};
    int m_containerCount = -1;  // the count the container claims; set before the threads start
    double m_duration = -1.0;
    AVRational m_timebaseXfps{0, 1};
    float m_fps = 0.0f;
    std::atomic<int> m_indexState{0};
    std::atomic<int> m_keyInterval{-1};
    qx_frmVtr_ct m_index;
    std::atomic<qx_frmVtr_ct*> m_indexInUse{nullptr};
    std::atomic<int> m_indexLoadedLast{-1};  // last entry taken from the ".idx" file (-1 none)
    std::atomic<bool> m_indexDirty{false};   // entries recorded that the ".idx" file lacks
    std::string m_indexPath;                 // media path + ".idx"; written before the threads start
    std::string m_indexFileWanted;           // the caller's place for the index (empty: beside the media)
    std::atomic<int64_t> m_firstPacketPos{-1};
    std::atomic<int64_t> m_lastFramePts{0};
    std::atomic<int> m_decoded{-1};
    std::atomic<int> m_seekTarget{0};
    std::atomic<int> m_requested{-1};
    std::atomic<int> m_display{-1};
    std::atomic<bool> m_sequential{false};  // the last request asked for the frame after the one before

    // The current picture: the last delivered slot's facts and the output picture.
    // Guarded by m_deliveryLock.
    int m_curSerial = 0;
    double m_curPts = -1.0;
    int64_t m_curPos = -1;
    int m_curWidth = 0;
    int m_curHeight = 0;
    int m_failedFrame = -1;  // the frame whose picture could not be converted last (-1 none)
    std::atomic<int> m_leftForCaller{-1};  // the requested frame queued for the caller to deliver
    std::unique_ptr<ff_bitmap_ct> m_picture;
    av_frame_ptr m_shownPlanes{av_frame_alloc()};  // the shown frame as decoded, by reference
    bool m_pictureCurrent = false;                 // m_picture holds the shown frame (else only its planes do)
    // Deliveries leave the output picture until it is asked for: set once a caller asks for the
    // planes (read by the delivering thread under the delivery lock).
    std::atomic<bool> m_planesWanted{false};

    win_condition_ct m_frameDelivered;  // signalled by every delivery and when the stream closes
    wcs_mutex_ct m_deliveryLock;
    // Serialises the plans of seeks by frame number (the caller's requests, the video thread's own
    // seeks, resuming the index) with the seek target they set. Taken after the delivery lock and
    // before the seek, queue and index locks.
    wcs_mutex_ct m_planLock;
    // The video thread's pause: it checks `paused` and the abort flag and waits under
    // m_requestLock; whoever clears `paused` (toggle_pause) or stops the stream signals
    // m_requestCond holding it. m_requestLock is taken last, after any other lock.
    wcs_mutex_ct m_requestLock;
    win_condition_ct m_requestCond;
    bool m_sdlStarted = false;
};

// The front of the decoding pipeline, as the FFmpeg decoder adapter drives it. All operations on
// the caller's thread, one caller at a time.
class ffplay_ct : public ffplay {
public:
    ffplay_ct() = default;
    ~ffplay_ct() override;

    // Opens `path` (a local media file, whole and never cut, or a network URL) and returns once
    // frame 0 is in the output picture: 0; kPlayNullPath for a null path; kPlayNotFound,
    // kPlayIsFolder, kPlayNotRegular or another AVERROR(errno) when the local file cannot be
    // opened; kPlayNoVideo when it holds no video; kPlayOpenFailed when it cannot be read as media
    // or gives no first frame. A failed open leaves the player closed. Closes a previous input
    // first. `unused` is ignored.
    int Open(const wchar_t* path, const wchar_t* unused = nullptr);
    int Open(const char* utf8Path);
    // Where the next Open keeps the frame index of the default video stream: a file of the
    // caller's (UTF-8), or "<media>.idx" beside the media when empty (for media in folders that
    // cannot be written, or shared by users who must not write there).
    void SetIndexFile(std::string utf8Path) { m_indexFileWanted = std::move(utf8Path); }
    // Stops the threads, writes an index that grew into "<path>.idx", releases everything.
    // Harmless when closed.
    void Close();
    // Asks for frame n (clamped to the file). Returns the seek target (see seek_by_frame_number).
    int SetPosition(int n);
    // Asks for frame n (negative: no new request), waits for the frame asked for last and returns
    // the first pixel of the output picture (null when closed). The wait ends when the frame is
    // the picture (display() == requested()), or when it cannot come: the video thread ended, the
    // frame cannot be converted, or the decoder made no progress for 10 s. Then the old picture
    // stays and a report is appended to "<path>.log". Valid until the next call on this player.
    uint8_t* GetFrameBuffer(int n);
    // As GetFrameBuffer, but the frame as decoded: its planes, format and colour facts, by
    // reference (null when closed or when the frame's planes are not held). From the first call
    // on, deliveries no longer convert pictures; GetFrameBuffer converts the frame it returns.
    // Valid until the next call on this player.
    const AVFrame* GetFramePlanes(int n);
    // The output picture's descriptor (all zero when closed): 24-bit BGR, top-down rows.
    qx_bitmap_st GetPictureInfo();
    // The number of the frame in the output picture (-1 when none).
    int display() const { return m_display.load(); }
    // The frame the last request asks for, clamped to the file (once the count is final, a request
    // past the end asks for the last frame).
    int requested() const { return m_requested.load(); }
    // Index progress: >= 0 while the index is being built (frames known without a gap), else the
    // negated frame count (index complete or none kept).
    // kPlayNotOpen when nothing is open (IsOpen() tells it from a count of 3897).
    // An index that a request interrupted goes on (also when the host only polls this).
    int GetBufferingPos();
    bool IsOpen() const { return m_is.load() != nullptr; }
    int FrameCount() const { return m_frameCount.load(); }
    AVRational FrameRate() const { return m_frameRate; }
    int PipelineState() const { return m_state.load(); }
    // What the index knows of frame n: whether it is a key frame and its presentation time in
    // seconds after frame 0's (NaN when the frames carry no time stamps). False when frame n is
    // not indexed (yet).
    bool FrameFacts(int n, bool* key, double* seconds);

private:
    // Under the delivery lock: true once the requested frame is the picture, false when it cannot come.
    bool wait_for_request();
    // Goes on with an index that a served request interrupted, once the decoder rests.
    void resume_interrupted_index();
    // Under the delivery lock: requests frame n (negative: none new) and waits for the frame asked for.
    void serve_request(int n);
    void write_miss_report();
};
