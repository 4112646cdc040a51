/*
 * Keeps equally sized pictures back to back in one temporary file, so that a frame number alone
 * gives the place of its bytes. open() picks the folder, checks the free space and makes the file;
 * put() and get() both go through locate() for the range check and the offset, then through
 * transfer_all() for the bytes. The file's name is gone before the first frame is stored, so the
 * descriptor alone keeps the data alive, and closing it frees the space.
 */
#include "frame_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pending_output.h"

namespace qx_redact {
namespace {

// Transfers the whole buffer, across partial reads and writes and signals.
template <class Io, class Buffer> bool transfer_all(Io io, int fd, Buffer data, size_t size, long long offset) {
    // One call may move fewer bytes than asked, so pointer, size and offset advance together until
    // nothing is left; a size of 0 succeeds without a call.
    while (size > 0) {
        const ssize_t n = io(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A transfer of 0 bytes, such as a read past the end of the file, leaves errno unset,
            // and the callers build their message from it.
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

qx::platform::unique_fd_ct open_unnamed(const std::string& folder) {
    qx::platform::unique_fd_ct fd = qx::platform::open_fd(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    // Only the errors that mean unnamed files are not supported lead to the fallback; others, such
    // as a missing folder, return the empty descriptor with errno intact for the caller's message.
    if (fd || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // A file system without unnamed files: a private name, removed at once.
    std::string name = folder + "/qx-redact-frames-XXXXXX";
    // Writes the chosen letters over the X's in name, so the removal below hits the real file.
    fd.reset(::mkostemp(name.data(), O_CLOEXEC));
    std::error_code ec;
    if (fd) std::filesystem::remove(name, ec);
    return fd;
}

}  // namespace

std::string temporary_folder() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp) return tmp;
    // /tmp may be a file system in memory, which would undo the point of the store.
    std::error_code ec;
    return std::filesystem::is_directory("/var/tmp", ec) ? "/var/tmp" : "/tmp";
}

bool FrameStore::open(int width, int height, int first, int count, std::string* error) {
    m_folder = temporary_folder();
    m_width = width;
    m_height = height;
    m_first = first;
    m_count = count;
    // Widened before multiplying: 1000 frames of 1280x720 need 2,764,800,000 bytes, more than a
    // 32-bit int holds.
    const long long needed = static_cast<long long>(width) * height * 3 * count;
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(m_folder, ec);
    // When the free space cannot be found out, the check is skipped and a full disk shows up later
    // as a failed put().
    if (!ec) {
        const long long room = static_cast<long long>(space.available);
        if (room < needed) {
            *error = m_folder + ": the frames to track need " + format_size(needed) + " of temporary space, " +
                     format_size(room) + " is free (set TMPDIR to a roomier folder)";
            return false;
        }
    }
    m_fd = open_unnamed(m_folder);
    if (!m_fd) {
        *error = m_folder + ": cannot make a temporary file for the frames to track: " + std::strerror(errno);
        return false;
    }
    return true;
}

// Frames are numbered as in the video, not from the start of the file: with first 100 and 1280x720
// pictures, frame 102 starts at 2 * 2,764,800 = 5,529,600. A store that was not opened fails here
// too.
bool FrameStore::locate(int n, long long* offset, std::string* error) const {
    if (!m_fd || n < m_first || n >= m_first + m_count) {
        *error = "frame " + std::to_string(n) + " is not in the store of frames to track";
        return false;
    }
    *offset = static_cast<long long>(n - m_first) * m_width * m_height * 3;
    return true;
}

bool FrameStore::put(int n, const BgrImage& frame, std::string* error) {
    long long offset = 0;
    if (!locate(n, &offset, error)) return false;
    // The length comes from the picture, not from the store, so a picture of another size would
    // not match its place between its neighbours.
    if (!transfer_all(::pwrite, m_fd.get(), frame.pixels.data(), frame.pixels.size(), offset)) {
        *error = m_folder + ": cannot store frame " + std::to_string(n) + " for tracking: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool FrameStore::get(int n, BgrImage* out, std::string* error) const {
    long long offset = 0;
    if (!locate(n, &offset, error)) return false;
    // A buffer of the right size is reused, which saves an allocation per frame when a caller
    // walks many frames with one picture.
    if (out->width != m_width || out->height != m_height) *out = BgrImage(m_width, m_height);
    // pread takes its own offset and leaves the file position alone, so several threads can read
    // through the one descriptor at once.
    if (!transfer_all(::pread, m_fd.get(), out->pixels.data(), out->pixels.size(), offset)) {
        *error = m_folder + ": cannot read back frame " + std::to_string(n) + " for tracking: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace qx_redact
