/*
 * Lets Python follow a box through frames with either of two library trackers. The constructor
 * wraps the NumPy array as a bitmap that borrows its pixels, starts the tracker chosen by name and
 * keeps the handle in the matching smart pointer. Each update wraps its frame the same way, and
 * whichever pointer is set decides which search runs. Both searches return the same (box, result,
 * confidence) tuple, and a negative library code becomes qx.Error.
 */
#include "tracker.h"

#include <memory>
#include <string>

#include <pybind11/numpy.h>

#include <qx/tracker/tracking.h>
#include <qx/tracker/tracking_v4.h>

#include "errors.h"

namespace qx::python {
namespace py = pybind11;

namespace {

using Picture = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>;

// A view of a (height, width, 3) BGR or (height, width) grey array; valid while `picture` lives.
qx_bitmap_st bitmap_of(const Picture& picture) {
    // The dimension count is tested first because shape(2) exists only for a 3-D array. A (height,
    // width, 4) array is neither colour nor 2-D, so it is refused below.
    const bool colour = picture.ndim() == 3 && picture.shape(2) == 3;
    if (!colour && picture.ndim() != 2)
        throw py::value_error("a frame is a (height, width, 3) BGR or a (height, width) grey uint8 array");
    // Each side may be up to 65536. That keeps the int casts exact and width * depth, at most
    // 65536 * 24 = 1,572,864, within int.
    if (picture.shape(0) > 1 << 16 || picture.shape(1) > 1 << 16) throw py::value_error("the frame is too large");
    const int height = static_cast<int>(picture.shape(0));
    const int width = static_cast<int>(picture.shape(1));
    const int depth = colour ? 24 : 8;
    auto* data = const_cast<uint8_t*>(picture.data());
    qx_bitmap_st bmp{};
    // The c_style flag makes the rows contiguous, so the row size has no padding: 638 colour
    // pixels give 638 * 24 / 8 = 1914 bytes.
    QX_BMP_SetInfo(&bmp, width, height, depth, width * depth / 8, data);
    return bmp;
}

// Checks only the count and that the elements convert to int; whether the box suits the frame is
// left to the tracker's init.
qx_rect_st rect_of(const py::sequence& box) {
    if (py::len(box) != 4) throw py::value_error("a box is (x, y, width, height)");
    return {box[0].cast<int>(), box[1].cast<int>(), box[2].cast<int>(), box[3].cast<int>()};
}

py::tuple tuple_of(const qx_rect_st& r) { return py::make_tuple(r.x, r.y, r.width, r.height); }

struct V4Free {
    void operator()(qx_V4Tracking_ct* t) const { QX_V4_TrackingFree(t); }
};
struct V3Free {
    void operator()(qx_CBTracking_ct* t) const { QX_V3_TrackingFree(t); }
};

// A state without a case of its own reads as "lost", so an unknown value is never reported as a
// find.
const char* state_name(int state) {
    switch (state) {
        case QX_V4_ANCHORED: return "anchored";
        case QX_V4_FOUND: return "tracked";
        case QX_V4_UNCERTAIN: return "uncertain";
        default: return "lost";
    }
}

// One target and the tracker that follows it: the appearance tracker, or the colour-profile one.
class Tracker {
public:
    Tracker(const Picture& frame, const py::sequence& box, const std::string& method) : m_method(method) {
        const qx_bitmap_st bmp = bitmap_of(frame);
        m_box = rect_of(box);
        if (method == "appearance") {
            m_v4.reset(QX_V4_TrackingInit(nullptr, &bmp, &m_box));
            // Init signals refusal only by a null handle, so there is no library code to pass on
            // and -1 stands in.
            if (!m_v4) raise_error("the appearance tracker refused the box or the frame", -1);
        } else if (method == "colour") {
            m_v3.reset(QX_V3_TrackingInit(nullptr, &bmp, &m_box));
            if (!m_v3) raise_error("the colour-profile tracker refused the box or the frame", -1);
        } else {
            throw py::value_error("method is 'appearance' or 'colour', not '" + method + "'");
        }
    }

    // (box, result, confidence) for the next frame; result is tracked, uncertain or lost.
    py::tuple update(const Picture& frame) {
        const qx_bitmap_st bmp = bitmap_of(frame);
        // The constructor either throws or leaves exactly one of the two handles set, so testing
        // m_v4 is enough.
        return m_v4 ? update_appearance(bmp) : update_colour(bmp);
    }

    const std::string& method() const { return m_method; }

private:
    py::tuple update_appearance(const qx_bitmap_st& bmp) {
        qx_rect_st out{};
        const int rc = QX_V4_TrackingSearch(m_v4.get(), &bmp, &out);
        // Raising before m_box is assigned keeps the previous box when a search fails.
        if (rc < 0) raise_error("the appearance tracker refused the frame (code " + std::to_string(rc) + ")", rc);
        qx_V4_trackingResult_st result{};
        QX_V4_TrackingGetResult(m_v4.get(), &result);
        m_box = out;
        return py::make_tuple(tuple_of(out), state_name(result.state), result.confidence);
    }

    // The colour-profile tracker only accepts or rejects a move: accepted is a sure find,
    // rejected leaves the box where it was, which says nothing about the target.
    py::tuple update_colour(const qx_bitmap_st& bmp) {
        qx_rect_st out{};
        // This search is given the last box as its starting point, so m_box must hold the result
        // of the previous update.
        const int rc = QX_V3_TrackingSearch(m_v3.get(), &bmp, &m_box, &out);
        if (rc < 0) raise_error("the colour-profile tracker refused the frame (code " + std::to_string(rc) + ")", rc);
        qx_trackingResult_st result{};
        QX_V3_TrackingGetResult(m_v3.get(), &result);
        m_box = out;
        // Both conditions must hold: a search that ran but whose move was rejected counts as lost,
        // with confidence 0.
        const bool found = rc == QX_TRACKING_SEARCHED && result.accepted;
        return py::make_tuple(tuple_of(out), found ? "tracked" : "lost", found ? 1.0f : 0.0f);
    }

    std::string m_method;
    qx_rect_st m_box{};
    std::unique_ptr<qx_V4Tracking_ct, V4Free> m_v4;
    std::unique_ptr<qx_CBTracking_ct, V3Free> m_v3;
};

}  // namespace

void add_tracker(py::module_& m) {
    py::class_<Tracker>(m, "Tracker", R"doc(
Follows the target `box` = (x, y, width, height) of `frame` through later (or earlier) frames.
method "appearance" (the default) adapts to size and reports how sure it is; "colour" is the
colour-profile tracker, which keeps the box's size and only accepts or rejects a move.)doc")
        .def(py::init<const Picture&, const py::sequence&, const std::string&>(), py::arg("frame"), py::arg("box"),
             py::kw_only(), py::arg("method") = "appearance")
        .def("update", &Tracker::update, py::arg("frame"),
             "Finds the target in `frame`: (box, result, confidence) with result 'tracked', 'uncertain' or 'lost'.")
        .def_property_readonly("method", &Tracker::method);
}

}  // namespace qx::python
