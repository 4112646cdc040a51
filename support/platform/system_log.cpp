// One unconnected datagram socket, addressed on every send, so a restarted log daemon is found
// again without reconnecting and concurrent senders share nothing but the descriptor.
#include "system_log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qx::support {

namespace {

constexpr int kUserFacility = 1 << 3;  // LOG_USER
constexpr char kDefaultSocket[] = "/dev/log";
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Written at open and read-only until close; the descriptor is published last. Plain arrays, so
// that they are set before any load hook runs (a file name is at most 255 bytes).
char g_identity[256];
sockaddr_un g_address{};
std::atomic<int> g_socket{-1};

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return "Jan  1 00:00:00";
    char text[32];
    std::snprintf(text, sizeof text, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon % 12], local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

bool system_log_open(const std::string& identity) {
    if (g_socket.load() >= 0) return true;
    const char* configured = std::getenv("QX_SYSLOG_SOCKET");
    const char* path = configured && *configured ? configured : kDefaultSocket;
    if (std::strlen(path) >= sizeof g_address.sun_path) return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    identity.copy(g_identity, sizeof g_identity - 1);
    g_identity[std::min(identity.size(), sizeof g_identity - 1)] = 0;
    g_address.sun_family = AF_UNIX;
    std::strcpy(g_address.sun_path, path);
    g_socket.store(fd);
    return true;
}

void system_log_close() {
    const int fd = g_socket.exchange(-1);
    if (fd >= 0) ::close(fd);
}

bool system_log_is_open() { return g_socket.load() >= 0; }

void system_log_send(system_log_level_et level, std::string_view text) {
    const int fd = g_socket.load();
    if (fd < 0) return;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    std::string line = "<" + std::to_string(kUserFacility | static_cast<int>(level)) + ">" + timestamp() + " " +
                       std::string(g_identity) + "[" + std::to_string(::getpid()) + "]: ";
    line.append(text);
    ::sendto(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&g_address),
             sizeof g_address);
}

}  // namespace qx::support
