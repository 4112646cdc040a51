#include "errors.h"

namespace qx::python {
namespace py = pybind11;
namespace {

// Owned by the module object once added to it; borrowed here for raising.
PyObject* g_error = nullptr;
PyObject* g_frame_range = nullptr;

}  // namespace

void add_exceptions(py::module_& module) {
    g_error = PyErr_NewExceptionWithDoc("qx.Error",
                                        "A failure of the video libraries; `code` holds their result code.",
                                        nullptr, nullptr);
    // Both bases: the interface promises ValueError, and IndexError keeps Python's sequence
    // conventions (iteration over __getitem__, `try: v[n] except IndexError`).
    py::tuple bases = py::make_tuple(py::handle(PyExc_ValueError), py::handle(PyExc_IndexError));
    g_frame_range = PyErr_NewExceptionWithDoc("qx.FrameRangeError", "A frame number outside the video.",
                                              bases.ptr(), nullptr);
    if (!g_error || !g_frame_range) throw py::error_already_set();
    module.add_object("Error", py::handle(g_error));
    module.add_object("FrameRangeError", py::handle(g_frame_range));
}

void raise_error(const std::string& message, int code) {
    py::object error = py::reinterpret_borrow<py::object>(g_error)(message);
    error.attr("code") = code;
    PyErr_SetObject(g_error, error.ptr());
    throw py::error_already_set();
}

void raise_frame_range(const std::string& message) {
    PyErr_SetString(g_frame_range, message.c_str());
    throw py::error_already_set();
}

}  // namespace qx::python
