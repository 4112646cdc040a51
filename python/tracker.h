// qx.Tracker: a target followed from frame to frame by one of Pursek's trackers.
// Used by one Python thread at a time (the GIL is held: a search takes a few milliseconds).
#pragma once

#include <pybind11/pybind11.h>

namespace qx::python {

void add_tracker(pybind11::module_& module);

}  // namespace qx::python
