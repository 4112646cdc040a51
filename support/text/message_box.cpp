// Message boxes as error lines, shown by the host's callback when it installed one.
#include <qx/support/message_box.h>
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include <mutex>
#include <cstdio>

namespace {

// The host's callback; any thread shows boxes. The lock guards both fields.
struct message_box_hook_st {
    std::mutex lock;
    QXL_MessageBoxCallback callback = nullptr;
    void* context = nullptr;
};
message_box_hook_st g_hook;

}  // namespace

extern "C" {

QX_VARNEL_API void QXL_SetMessageBoxCallback(QXL_MessageBoxCallback callback, void* context) {
    std::lock_guard<std::mutex> hold(g_hook.lock);
    g_hook.callback = callback;
    g_hook.context = context;
}

QX_VARNEL_API int QXL_MessageBoxA(const char* text, const char* caption, uint32_t type) {
    if (!text) text = "";
    if (!caption) caption = "";
    std::fprintf(stderr, "%s: %s\r\n", caption, text);
    QXL_TraceA(nullptr, 0, "%s: %s\r\n", caption, text);
    QXL_MessageBoxCallback callback;
    void* context;
    {
        std::lock_guard<std::mutex> hold(g_hook.lock);
        callback = g_hook.callback;
        context = g_hook.context;
    }
    return callback ? callback(context, text, caption, type) : QX_IDOK;
}

QX_VARNEL_API int QXL_MessageBoxW(const wchar_t* text, const wchar_t* caption, uint32_t type) {
    const char* narrowCaption = scq_ws_to_utf8(caption ? caption : L"");
    return QXL_MessageBoxA(scq_ws_to_utf8(text ? text : L""), narrowCaption, type);
}

}
