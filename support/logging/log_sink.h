// The log sink: the default and user log files and the lock that serialises writes to them.
#pragma once

namespace qx::support {

// One sink write: the text goes to the user log when open, else the default log (flushed), and
// is echoed to the Log outputs at QX_LOG_INFO when the flags have QX_LOG_TO_STDOUT.
void sink_write(const char* text);
void sink_write(const wchar_t* text);

// Load and unload steps: opening the default log file, closing both files.
void log_sink_open();
void log_sink_close();

}  // namespace qx::support
