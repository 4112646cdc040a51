// The exceptions of the qx module and the one place that raises them.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

namespace qx::python {

// Creates qx.Error and qx.FrameRangeError in `module`. Called once, at import.
void add_exceptions(pybind11::module_& module);

// A failure of the libraries: qx.Error with `code` (the library's result) as its attribute.
[[noreturn]] void raise_error(const std::string& message, int code);

// A frame number outside the video: qx.FrameRangeError, a ValueError and an IndexError.
[[noreturn]] void raise_frame_range(const std::string& message);

}  // namespace qx::python
