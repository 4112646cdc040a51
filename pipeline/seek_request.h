// The one pending seek of an open input, between the threads that ask for seeks and the read
// thread that carries them out.
#pragma once

#include "sync/sync_mutex.h"

#include <cstdint>

// A seek of the demuxer.
struct seek_st {
    int flags = 0;          // AVSEEK_FLAG_BYTE when seeking by bytes
    int64_t pos = 0;        // microseconds (or bytes)
    bool rewind = false;    // a seek to the start of the file: the next frame out is frame 0
    bool forFrame = false;  // made to reach a requested frame; the index's own seeks are not
};

// Posted by the caller's and the video thread, taken and carried out by the read thread. Holds at
// most one seek: a newer one replaces the older, also while the read thread carries the older one
// out, and then stays pending until it too is carried out. m_lock guards every field.
class seek_request_ct {
public:
    // Posts `seek` in place of a pending one when `replace`, else only when none is pending.
    // True when posted.
    bool post(const seek_st& seek, bool replace);
    // Read thread: the pending seek into `out`, marked as being carried out (too late to cancel).
    // False when none is pending.
    bool take(seek_st* out);
    // Read thread: the seek taken last was carried out. A seek posted since stays pending.
    void done();
    // Drops a pending seek made for a frame, unless the read thread has taken it.
    void cancel_frame_seek();
    bool pending();
    bool frame_seek_pending();  // the pending seek was made for a requested frame
    // While held, the read thread takes no seek (tests keep one pending with it); the read thread
    // naps under it, and seeks are signalled to it under it.
    wcs_mutex_ct& mutex() { return m_lock; }

private:
    wcs_mutex_ct m_lock;
    seek_st m_seek;
    bool m_pending = false;
    bool m_taken = false;        // the pending seek is the one being carried out
    unsigned m_posted = 0;       // seeks posted so far
    unsigned m_takenAs = 0;      // m_posted when the read thread took its seek
};
