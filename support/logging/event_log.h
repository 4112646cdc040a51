// The process-wide event source: registered at Varnel's load, torn down at its unload.
#pragma once

#include <string_view>

namespace qx::support {

// Load step: registers the source under the executable's base name and reports Varnel's load.
void event_log_open();

// Unload step: reports Varnel's unload, then closes the source.
void event_log_close();

// An event of type 1 (error), 2 (warning) or 4 (information) when the source is registered;
// other types are not reported. Any thread.
void event_report(unsigned type, std::string_view text);

}  // namespace qx::support
