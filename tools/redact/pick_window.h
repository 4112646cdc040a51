// The --pick window: shows frames of INPUT, scaled to fit the screen, and hands the user's mouse
// and keys to a PickSession until the user accepts or cancels. Runs on the main thread (SDL's
// video calls want it), one window at a time.
#pragma once

#include <string>

#include "pick_session.h"
#include "video_reader.h"

namespace qx_redact {

// SDL's video on the user's display, for the lifetime of the object. It must start before INPUT
// is opened: the decoder starts SDL too, without a display, and SDL has one video driver per
// process, chosen by whoever starts it first (after that the decoder only counts as a user).
// Made and ended on the main thread; no lock.
class PickDisplay {
public:
    PickDisplay();
    ~PickDisplay();
    PickDisplay(const PickDisplay&) = delete;
    PickDisplay& operator=(const PickDisplay&) = delete;

    // False with a reason when no display could be opened.
    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }

private:
    bool m_ok = false;
    std::string m_error;
};

enum class PickWindowFailure { none, no_display, unreadable_frame };

// Opens the window on `display` at `session`'s frame, titled with `name`, and returns once the
// session is accepted or cancelled (closing the window cancels). On failure returns what failed,
// with a reason in `error`: no window could be opened, or a frame could not be read.
PickWindowFailure pick_in_window(const PickDisplay& display, VideoReader& reader, const std::string& name,
                                 PickSession* session, std::string* error);

}  // namespace qx_redact
