// qx.redact: qx-redact's whole job, run in-process from Python.
// Used by one Python thread at a time; the GIL is released for the run.
#pragma once

#include <pybind11/pybind11.h>

namespace qx::python {

void add_redact(pybind11::module_& module);

}  // namespace qx::python
