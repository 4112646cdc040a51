// The scq_ family: formatting, copies and conversions, each result in a scratch slot.
#include <qx/support/strings.h>

#include "scratch_ring.h"
#include "platform/utf_convert.h"

#include <cstring>

using namespace qx::support;

namespace {

// strerror_r's GNU form may return a static text instead of filling the buffer.
const char* error_text(int error, char* buffer, std::size_t size) {
    // This compiles with the GNU form only, as the POSIX one returns an int. Read the returned
    // pointer, not the buffer.
    return strerror_r(error, buffer, size);
}

}  // namespace

extern "C" {

// Null stays null and uses up no slot; a longer text is cut to kSlotChars - 1 characters.
QX_VARNEL_API char* scq_copyA(const char* text) {
    return text ? copy_into(take_narrow_slot(), kSlotChars, text) : nullptr;
}

QX_VARNEL_API wchar_t* scq_copyW(const wchar_t* text) {
    return text ? copy_into(take_wide_slot(), kSlotChars, text) : nullptr;
}

QX_VARNEL_API char* scq_strerror(int error) {
    char* slot = take_narrow_slot();
    // The message may already be in the slot, in which case each character is copied onto itself;
    // a static text is moved into it.
    return copy_into(slot, kSlotChars, error_text(error, slot, kSlotChars));
}

QX_VARNEL_API wchar_t* scq_wstrerror(int error) {
    // A local buffer suffices because the message is converted before returning, so no narrow slot
    // is used up.
    char text[kSlotChars];
    wchar_t* slot = take_wide_slot();
    utf8_to_wide(slot, kSlotChars, error_text(error, text, sizeof text));
    return slot;
}

// A null format gives an empty text, not null as in the copies. The args are consumed and cannot
// be reused by the caller.
QX_VARNEL_API char* scq_vsprintf(const char* format, va_list args) {
    return format_into(take_narrow_slot(), kSlotChars, format, args);
}

QX_VARNEL_API char* scq_sprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* result = scq_vsprintf(format, args);
    va_end(args);
    return result;
}

QX_VARNEL_API wchar_t* scq_vswprintf(const wchar_t* format, va_list args) {
    return format_into(take_wide_slot(), kSlotChars, format, args);
}

QX_VARNEL_API wchar_t* scq_swprintf(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    wchar_t* result = scq_vswprintf(format, args);
    va_end(args);
    return result;
}

QX_VARNEL_API wchar_t* scq_utf8_to_ws(const char* text) {
    if (!text) return nullptr;
    wchar_t* slot = take_wide_slot();
    utf8_to_wide(slot, kSlotChars, text);
    return slot;
}

// One wide character can take up to four bytes, so a text that fits a wide slot may be cut here.
QX_VARNEL_API char* scq_ws_to_utf8(const wchar_t* text) {
    if (!text) return nullptr;
    char* slot = take_narrow_slot();
    wide_to_utf8(slot, kSlotChars, text);
    return slot;
}

// The process code page is UTF-8, so the narrow forms are the UTF-8 ones.
QX_VARNEL_API wchar_t* scq_mbs_to_ws(const char* text) { return scq_utf8_to_ws(text); }
QX_VARNEL_API char* scq_ws_to_mbs(const wchar_t* text) { return scq_ws_to_utf8(text); }
// Goes through wide text and back, using one slot of each ring; null passes through both steps.
QX_VARNEL_API char* scq_mbs_to_utf8(const char* text) { return scq_ws_to_utf8(scq_mbs_to_ws(text)); }
QX_VARNEL_API char* scq_utf8_to_mbs(const char* text) { return scq_ws_to_mbs(scq_utf8_to_ws(text)); }

}
