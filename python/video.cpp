/*
 * Serves frames, frame times and key frame numbers from one video reader to Python. Access by
 * number first waits for the index through length, then turns the request into real frame numbers,
 * and read_into decodes and copies each picture under m_lock with the GIL released. Time and key
 * frame queries fill m_times and m_keys in one pass and answer from those tables afterwards.
 * Inside the GIL-free blocks errors are only stored as text; they are raised once the GIL is held
 * again. A null m_reader is what marks the video as closed.
 */
#include "video.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include <pybind11/stl.h>

#include "errors.h"

namespace qx::python {
namespace py = pybind11;

namespace {

void copy_picture(const uint8_t* src, size_t stride, int width, int height, bool rgb, uint8_t* out) {
    const size_t row = static_cast<size_t>(width) * 3;
    // The source advances by its stride and the output by the packed row, so padding at the end of
    // the decoder's rows is left out.
    for (int y = 0; y < height; ++y, src += stride, out += row) {
        if (!rgb) {
            std::memcpy(out, src, row);
            continue;
        }
        // Swaps the outer bytes of each pixel: (10, 20, 30) in BGR order becomes (30, 20, 10).
        for (size_t x = 0; x < row; x += 3) {
            out[x] = src[x + 2];
            out[x + 1] = src[x + 1];
            out[x + 2] = src[x];
        }
    }
}

}  // namespace

Video::Video(const std::string& path, const std::string& index_path, bool rgb) : m_path(path), m_rgb(rgb) {
    std::error_code ec;
    // With the error_code overload a missing path shows up in the status instead of as a C++
    // exception.
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        // The tuple becomes the exception's constructor arguments, which is how Python fills in
        // errno, strerror and filename.
        PyErr_SetObject(PyExc_FileNotFoundError,
                        py::make_tuple(ENOENT, "No such file", path).ptr());
        throw py::error_already_set();
    }
    if (std::filesystem::is_directory(status)) {
        PyErr_SetObject(PyExc_IsADirectoryError, py::make_tuple(EISDIR, "Is a folder", path).ptr());
        throw py::error_already_set();
    }
    // The reader stays local until it has opened, so a failed open destroys it while the exception
    // unwinds.
    auto reader = std::make_unique<qx_redact::VideoReader>();
    std::string error;
    bool opened;
    {
        py::gil_scoped_release unlocked;
        opened = reader->open(path, &error, index_path);
    }
    if (!opened) raise_error(path + ": " + error, reader->open_code());
    m_reader = std::move(reader);
}

// Must be called with the GIL held, since it raises a Python exception when the video is closed.
qx_redact::VideoReader& Video::reader() const {
    if (!m_reader) raise_error(m_path + ": the video is closed", -1);
    return *m_reader;
}

int Video::length() {
    qx_redact::VideoReader& r = reader();
    std::string error;
    bool ok = true;
    {
        // The GIL is released before the lock is taken, and on leaving the block the lock goes
        // before the GIL is taken back. A thread here therefore never waits for the GIL while
        // holding m_lock.
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_indexed) {
            ok = r.wait_for_index(nullptr, &error);
            // A failed wait leaves the flag false, so the next call asks the reader again.
            m_indexed = ok;
        }
    }
    if (!ok) raise_error(m_path + ": " + error, -1);
    return r.frame_count();
}

// With 100 frames, -1 becomes 99, while 100 and -101 (which becomes -1) raise. The message quotes
// the number as the caller gave it.
int Video::resolve(int n) {
    const int count = length();
    const int frame = n < 0 ? n + count : n;
    if (frame < 0 || frame >= count)
        raise_frame_range(m_path + ": frame " + std::to_string(n) + " is outside the video's " +
                          std::to_string(count) + " frames");
    return frame;
}

bool Video::read_into(int n, uint8_t* out, std::string* error) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Tested again under the lock because another thread may have closed the video after the
    // caller resolved its frame number.
    if (!m_reader) {
        *error = "the video is closed";
        return false;
    }
    const uint8_t* picture = m_reader->read(n, error);
    if (!picture) return false;
    // Copied before the lock is dropped, since the pixels come from the reader and another thread
    // could use or close it next.
    copy_picture(picture, m_reader->stride(), m_reader->width(), m_reader->height(), m_rgb, out);
    return true;
}

py::array_t<uint8_t> Video::frame(int n) {
    const int frame = resolve(n);
    const qx_redact::VideoReader& r = reader();
    py::array_t<uint8_t> out({r.height(), r.width(), 3});
    // The array is created and its pointer taken while the GIL is held; the decode below then
    // writes to plain memory only.
    uint8_t* data = out.mutable_data();
    std::string error;
    bool ok;
    {
        py::gil_scoped_release unlocked;
        ok = read_into(frame, data, &error);
    }
    if (!ok) raise_error(m_path + ": frame " + std::to_string(frame) + ": " + error, -1);
    return out;
}

py::array_t<uint8_t> Video::frames(const py::slice& range) {
    size_t start = 0, stop = 0, step = 0, count = 0;
    // The outputs are unsigned, so a negative step arrives wrapped around and is cast back below.
    // For 10 frames, [8:2:-3] gives start 8, step -3 and count 2, that is frames 8 and 5. A step
    // of zero fails here with Python's own error.
    if (!range.compute(static_cast<size_t>(length()), &start, &stop, &step, &count)) throw py::error_already_set();
    const qx_redact::VideoReader& r = reader();
    const size_t picture = static_cast<size_t>(r.height()) * r.width() * 3;
    py::array_t<uint8_t> out({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(r.height()),
                              static_cast<py::ssize_t>(r.width()), py::ssize_t{3}});
    uint8_t* data = out.mutable_data();
    std::string error;
    size_t done = 0;
    {
        py::gil_scoped_release unlocked;
        const auto signed_step = static_cast<py::ssize_t>(step);
        // The lock is taken anew for each frame, so other threads can decode in between. On a
        // failure the loop stops with `done` at the position that failed; an empty range never
        // enters it.
        for (auto n = static_cast<py::ssize_t>(start); done < count; n += signed_step, ++done)
            if (!read_into(static_cast<int>(n), data + done * picture, &error)) break;
    }
    if (done < count) {
        // Rebuilds the failing frame number from its position: start 8, step -3 and done 1 name
        // frame 5.
        const auto failed = static_cast<py::ssize_t>(start) + static_cast<py::ssize_t>(done) * static_cast<py::ssize_t>(step);
        raise_error(m_path + ": frame " + std::to_string(failed) + ": " + error, -1);
    }
    return out;
}

double Video::fps() const { return reader().frame_rate(); }

py::tuple Video::size() const { return py::make_tuple(reader().width(), reader().height()); }

// Callers run length first, so that the frame count is final when the tables are sized.
void Video::learn_frames() {
    std::lock_guard<std::mutex> hold(m_lock);
    // A filled m_times doubles as the mark that the pass has been made, which keeps key frames
    // from being appended twice.
    if (!m_times.empty() || !m_reader) return;
    const int count = m_reader->frame_count();
    const double rate = m_reader->frame_rate();
    m_times.resize(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        bool key = n == 0;  // all that is known of a frame the index lacks
        // NaN means that no time was supplied; zero could not, as it is a real time. At 25 frames
        // per second, frame 50 then gets 50 / 25 = 2 s.
        double seconds = std::numeric_limits<double>::quiet_NaN();
        m_reader->frame_facts(n, &key, &seconds);
        // Without time stamps the nominal rate is all there is.
        if (std::isnan(seconds)) seconds = rate > 0 ? n / rate : 0;
        m_times[static_cast<size_t>(n)] = seconds;
        if (key) m_keys.push_back(n);
    }
}

double Video::time(int n) {
    const int frame = resolve(n);
    {
        py::gil_scoped_release unlocked;
        learn_frames();
    }
    std::lock_guard<std::mutex> hold(m_lock);
    // The table is still empty if the video was closed before it could be filled; at() then throws
    // instead of reading past the end.
    return m_times.at(static_cast<size_t>(frame));
}

int Video::frame_at(double seconds) {
    // Called for its effects: it raises if the video is closed and waits for the index that
    // learn_frames relies on.
    length();
    {
        py::gil_scoped_release unlocked;
        learn_frames();
    }
    std::lock_guard<std::mutex> hold(m_lock);
    // A frame is shown from its own time until the next one's; the slack keeps a time computed
    // from frame n on frame n despite rounding.
    if (!std::isfinite(seconds) || seconds < -1e-6 || m_times.empty())
        raise_frame_range(m_path + ": no frame at " + std::to_string(seconds) + " s");
    // Finds the first frame that starts later and steps back one, which needs ascending times.
    // With times 0, 0.04 and 0.08, asking for 0.05 stops at index 2 and yields frame 1.
    const auto after = std::upper_bound(m_times.begin(), m_times.end(), seconds + 1e-6);
    const int n = static_cast<int>(after - m_times.begin()) - 1;
    const double rate = m_reader ? m_reader->frame_rate() : 0;
    // The last frame has no successor, so it is given one nominal frame duration: at 25 frames per
    // second a last time of 0.08 ends at 0.12, and 0.12 itself raises.
    const double end = m_times.back() + (rate > 0 ? 1.0 / rate : 0.0);
    if (n < 0 || seconds >= end) raise_frame_range(m_path + ": " + std::to_string(seconds) + " s is past the last frame");
    return n;
}

std::vector<int> Video::keyframes() {
    length();
    {
        py::gil_scoped_release unlocked;
        learn_frames();
    }
    std::lock_guard<std::mutex> hold(m_lock);
    return m_keys;
}

void Video::close() {
    std::unique_ptr<qx_redact::VideoReader> reader;
    {
        // Waiting for the lock can last as long as a decode in progress, so other Python threads
        // are let run meanwhile.
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> hold(m_lock);
        // Moving the pointer out leaves m_reader null, which later calls test for. A second close
        // moves a null pointer and does nothing.
        reader = std::move(m_reader);
        reader.reset();  // joins the decoder's threads, without the GIL
    }
}

// The two __getitem__ overloads are tried in order: a slice does not convert to int, so it falls
// through from frame to frames.
void add_video(py::module_& m) {
    py::class_<Video>(m, "Video", R"doc(
A video file read by frame number. Frames are numbered in presentation order from 0 and always
come back exact, in any order. A frame is a (height, width, 3) uint8 NumPy array, BGR unless the
video was opened with rgb=True. Use it as a context manager or call close() to free the decoder.)doc")
        .def(py::init([](const std::string& path, const std::optional<std::string>& index_path, bool rgb) {
                 return new Video(path, index_path.value_or(std::string()), rgb);
             }),
             py::arg("path"), py::kw_only(), py::arg("index_path") = py::none(), py::arg("rgb") = false)
        .def("__len__", &Video::length)
        .def("__getitem__", &Video::frame, py::arg("n"))
        .def("__getitem__", &Video::frames, py::arg("range"))
        .def("__iter__", [](py::object self) {
            // map is lazy, so one frame is decoded per step of the loop; the length is taken once,
            // when iteration starts.
            return py::module_::import("builtins").attr("map")(self.attr("__getitem__"),
                                                               py::module_::import("builtins").attr("range")(py::len(self)));
        })
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Video& v, py::args) { v.close(); })
        .def("close", &Video::close, "Closes the file; later calls raise qx.Error.")
        .def_property_readonly("closed", &Video::closed)
        .def_property_readonly("path", &Video::path)
        .def_property_readonly("fps", &Video::fps, "Frames per second.")
        .def_property_readonly("size", &Video::size, "(width, height) of a frame.")
        .def("time", &Video::time, py::arg("n"), "Presentation time of frame n in seconds after frame 0.")
        .def("frame_at", &Video::frame_at, py::arg("seconds"), "The frame shown at a time in seconds after frame 0.")
        .def_property_readonly("keyframes", &Video::keyframes, "Numbers of the key frames, in order.")
        .def("__repr__", [](const Video& v) { return "<qx.Video '" + v.path() + "'" + (v.closed() ? " closed>" : ">"); });
}

}  // namespace qx::python
