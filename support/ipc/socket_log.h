// Shared piece of the socket classes' log lines.
#pragma once

namespace qx::support {

// Source name of the failure lines of tcp_socket_ct and tcp_server_ct.
constexpr const char* kSocketSource = "Common/src/QX_Socket";

}  // namespace qx::support
