// The system log, reached through its datagram socket with lines as syslog(3) writes them
// ("<priority>Mmm dd hh:mm:ss identity[pid]: text"). Our own client, so that a library never
// changes the host's openlog() identity or options.
#pragma once

#include <string>
#include <string_view>

namespace qx::support {

enum class system_log_level_et { error = 3, warning = 4, information = 6 };  // syslog severities

// Makes the socket used for every later report; the address is $QX_SYSLOG_SOCKET when set, else
// /dev/log. False when no socket could be made. Called at library load, before any report.
bool system_log_open(const std::string& identity);

// Closes the socket; reports after this are dropped. Called at library unload, after the last report.
void system_log_close();

// True between a successful open and the close.
bool system_log_is_open();

// Sends one report (user facility, the process id after the identity). Trailing line ends are
// dropped, as a log line ends by itself. Never blocks: a missing or busy log loses the report.
// Any thread.
void system_log_send(system_log_level_et level, std::string_view text);

}  // namespace qx::support
