/*
 * Decides whether an input name is local and feeds local regular files to FFmpeg through a custom
 * AVIOContext. open() checks a descriptor and stores it in m_fd; io() then builds the context on
 * first use and returns the same one afterwards. The read and seek callbacks get the address of
 * m_fd, so the object must not move while the context exists.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr int kReadBufferBytes = 64 * 1024;

int read_packet(void* opaque, uint8_t* buf, int size) {
    const int fd = static_cast<const qx::platform::unique_fd_ct*>(opaque)->get();
    for (;;) {
        const ssize_t n = ::read(fd, buf, static_cast<size_t>(size));
        if (n > 0) return static_cast<int>(n);
        // End of file has to be reported as AVERROR_EOF, not 0; a read interrupted by a signal
        // goes round the loop again.
        if (n == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

int64_t seek(void* opaque, int64_t offset, int whence) {
    const int fd = static_cast<const qx::platform::unique_fd_ct*>(opaque)->get();
    // A size query must leave the read position where it is, hence fstat instead of a seek to the
    // end.
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is a flag FFmpeg may add to whence; lseek knows only the plain values.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

bool has_scheme(const std::string& name, const char* scheme) {
    const size_t n = std::strlen(scheme);
    return name.compare(0, n, scheme) == 0 && name.size() > n && name[n] == ':';
}

}  // namespace

input_name_st input_name(const std::string& name) {
    std::error_code unreadable;
    // An existing file wins over any scheme its name seems to carry.
    if (std::filesystem::exists(name, unreadable)) return {false, name};
    // "file:a.mp4" becomes "a.mp4": five characters are cut.
    if (has_scheme(name, "file")) return {false, name.substr(5)};
    const size_t colon = name.find("://");
    const char* protocol = colon != std::string::npos && colon > 0 ? avio_find_protocol_name(name.c_str()) : nullptr;
    const bool local = !protocol || !std::strcmp(protocol, "file") || !std::strcmp(protocol, "pipe") ||
                       !std::strcmp(protocol, "fd");
    return {!local, name};
}

input_file_ct::~input_file_ct() {
    // FFmpeg may have replaced the buffer given to it, and avio_context_free does not release it,
    // so the context's current pointer is freed first.
    if (m_io) av_freep(&m_io->buffer);
    avio_context_free(&m_io);
}

int input_file_ct::open(const std::string& path) {
    // Non-blocking, so that a FIFO without a writer or a device cannot hold the caller; the check
    // is made on the descriptor FFmpeg will read, so the name cannot be swapped in between.
    qx::platform::unique_fd_ct fd = qx::platform::open_fd(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd) return AVERROR(errno);
    struct stat st {};
    const int error = ::fstat(fd.get(), &st) != 0 ? errno
                      : S_ISDIR(st.st_mode)       ? EISDIR
                      : !S_ISREG(st.st_mode)      ? ENOTSUP
                                                  : 0;
    if (error) return AVERROR(error);
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    m_fd = std::move(fd);
    return 0;
}

AVIOContext* input_file_ct::io() {
    if (m_io || !m_fd) return m_io;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferBytes));
    if (!buffer) return nullptr;
    m_io = avio_alloc_context(buffer, kReadBufferBytes, 0, &m_fd, read_packet, nullptr, seek);
    // Without a context the buffer still belongs to this function.
    if (!m_io) av_free(buffer);
    return m_io;
}
