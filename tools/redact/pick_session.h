// What the user has picked so far in the --pick window: the frame shown, the boxes drawn and the
// one being dragged, all in the upright picture's pixels. Knows nothing of windows or SDL, so its
// tests drive it directly. Used by the window's thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "rect.h"

namespace qx_redact {

struct PickPoint {
    int x = 0;
    int y = 0;
};

// A box drawn by the user: an anchor of target `id` in frame `frame`.
struct PickedBox {
    int id = 0;
    Rect rect;
    int frame = 0;
};

// The keys the window knows, as the session understands them.
enum class PickKey { next, previous, ten_on, ten_back, first, last, remove_last, accept, cancel };

enum class PickState { picking, accepted, cancelled };

class PickSession {
public:
    // A picture of `width` x `height` with `frame_count` frames, opened on `frame`; new targets are
    // numbered from `first_id` on (above the IDs of the targets given on the command line).
    PickSession(int width, int height, int frame_count, int frame, int first_id);

    int frame() const { return m_frame; }
    PickState state() const { return m_state; }
    const std::vector<PickedBox>& boxes() const { return m_boxes; }
    // The rectangle being dragged, while the button is held.
    std::optional<Rect> dragging() const;

    // Moves the frame by `delta`, stopping at the first and the last; true when it changed.
    bool step(int delta);
    // Accept needs a box (without one the key does nothing); true when anything changed.
    bool on_key(PickKey key);
    // Digit key: the next box is another anchor of target `id` (one already drawn), not a new
    // target. False when no box has that ID.
    bool anchor_again(int id);
    // A target chosen by anchor_again(), 0 when the next box starts a new target.
    int chosen_target() const { return m_again; }

    // The mouse button: pressed, moved with it held, released. Points outside the picture count
    // as its edge. A release that makes a box narrower or lower than kMinBoxSide is a click and
    // adds nothing. release() is true when it added a box.
    void press(PickPoint p);
    void move(PickPoint p);
    bool release(PickPoint p);

    static constexpr int kMinBoxSide = 2;

private:
    PickPoint clamped(PickPoint p) const;
    int next_id() const;

    int m_width;
    int m_height;
    int m_frame_count;
    int m_frame;
    int m_first_id;
    int m_again = 0;
    PickState m_state = PickState::picking;
    std::vector<PickedBox> m_boxes;  // in the order drawn
    std::optional<PickPoint> m_press;
    PickPoint m_pointer;
};

// The boxes as one line of arguments, "--target ID:X,Y,W,H@FRAME" for each in the order drawn,
// that a shell reads back as the same words (none needs quoting).
std::string picked_targets_line(const std::vector<PickedBox>& boxes);

// The boxes as the targets of a run.
std::vector<TargetSpec> picked_target_specs(const std::vector<PickedBox>& boxes);

}  // namespace qx_redact
