// The lock callback FFmpeg releases before 4.0 asked their host for. FFmpeg 5.1 locks for itself
// and has no hook to register it; it stays for hosts of older releases and is tested on its own.
#pragma once

// Operation codes of the callback, in the numbering of the FFmpeg lock-manager hook.
enum qx_lockOp_et {
    QX_LOCK_CREATE = 0,
    QX_LOCK_OBTAIN = 1,
    QX_LOCK_RELEASE = 2,
    QX_LOCK_DESTROY = 3,
};

// `slot` holds one lock: create stores a new wcs_mutex_ct there, destroy deletes it and clears the
// slot. Returns 0, or 1 for an unknown operation and for a lock that cannot be created (logged as
// "SDL_CreateMutex(): %s\n" at fatal level). Any thread.
int ffmpeg_lock_manager(void** slot, int op);
