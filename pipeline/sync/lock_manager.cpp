/*
 * Maps the four FFmpeg lock operations onto one heap-allocated wcs_mutex_ct, whose pointer lives
 * in the caller's slot between create and destroy.
 */
#include "lock_manager.h"

#include "ffmpeg.h"
#include "sync_mutex.h"

#include <SDL.h>

#include <new>

int ffmpeg_lock_manager(void** slot, int op) {
    switch (op) {
    case QX_LOCK_CREATE: {
        // Without nothrow a failed allocation would throw through FFmpeg's C code instead of
        // returning 1.
        auto* mutex = new (std::nothrow) wcs_mutex_ct;
        *slot = mutex;
        if (!mutex) {
            av_log(nullptr, AV_LOG_FATAL, "SDL_CreateMutex(): %s\n", SDL_GetError());
            return 1;
        }
        return 0;
    }
    case QX_LOCK_OBTAIN:
        static_cast<wcs_mutex_ct*>(*slot)->Lock();
        return 0;
    case QX_LOCK_RELEASE:
        static_cast<wcs_mutex_ct*>(*slot)->Unlock();
        return 0;
    case QX_LOCK_DESTROY:
        delete static_cast<wcs_mutex_ct*>(*slot);
        *slot = nullptr;
        return 0;
    default:
        return 1;
    }
}
