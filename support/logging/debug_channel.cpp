#include "debug_channel.h"

#include <qx/support/debug_channel.h>

#include "platform/utf_convert.h"
#include "text/scratch_ring.h"

#include <platform/fd_io.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace qx::support {
namespace {

// Process-wide; any thread sends. The lock guards every field and keeps texts whole.
struct debug_channel_st {
    std::mutex lock;
    QXL_DebugOutputCallback callback = nullptr;
    void* context = nullptr;
    int fd = -1;          // where texts go besides the callback; -1 = nowhere
    bool ownsFd = false;  // a file opened from QX_DEBUG_OUTPUT, closed at unload
};

debug_channel_st g_channel;
thread_local bool t_insideCallback = false;  // drops texts a callback sends to the channel

void send(const char* text) {
    if (!text || t_insideCallback) return;
    std::lock_guard<std::mutex> hold(g_channel.lock);
    if (g_channel.fd >= 0) qx::platform::write_all(g_channel.fd, text, std::strlen(text));
    if (g_channel.callback) {
        t_insideCallback = true;
        g_channel.callback(g_channel.context, text);
        t_insideCallback = false;
    }
}

}  // namespace

void debug_channel_open() {
    const char* target = std::getenv("QX_DEBUG_OUTPUT");
    std::lock_guard<std::mutex> hold(g_channel.lock);
    if (!target || !*target) return;
    if (std::strcmp(target, "stderr") == 0) {
        g_channel.fd = STDERR_FILENO;
        return;
    }
    const int fd = ::open(target, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
        g_channel.fd = fd;
        g_channel.ownsFd = true;
    }
}

void debug_channel_close() {
    std::lock_guard<std::mutex> hold(g_channel.lock);
    if (g_channel.ownsFd) ::close(g_channel.fd);
    g_channel.fd = -1;
    g_channel.ownsFd = false;
}

}  // namespace qx::support

using namespace qx::support;

extern "C" {

QX_VARNEL_API void QXL_SetDebugOutputCallback(QXL_DebugOutputCallback callback, void* context) {
    std::lock_guard<std::mutex> hold(g_channel.lock);
    g_channel.callback = callback;
    g_channel.context = context;
}

QX_VARNEL_API void QXL_DebugOutputA(const char* text) { send(text); }

QX_VARNEL_API void QXL_DebugOutputW(const wchar_t* text) {
    if (!text) return;
    char utf8[kSlotChars * 4];  // a wide slot's text always fits
    wide_to_utf8(utf8, sizeof utf8, text);
    send(utf8);
}

}
