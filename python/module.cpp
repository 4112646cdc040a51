// The qx module: frame-exact video access, tracking and redaction for Python and NumPy.
#include <pybind11/pybind11.h>

#include "errors.h"
#include "redact.h"
#include "tracker.h"
#include "video.h"

PYBIND11_MODULE(qx, m) {
    m.doc() = "Frame-exact video access, target tracking and redaction.";
    qx::python::add_exceptions(m);
    qx::python::add_video(m);
    qx::python::add_tracker(m);
    qx::python::add_redact(m);
}
