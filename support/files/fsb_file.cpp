/*
 * Gives callers a wide-path file interface over one owned mm_file_ct, which each open call creates
 * anew and Close or the destructor destroys. While there is no such object the accessors answer
 * null or 0, so they may be called before an open or after Close. No exception leaves these calls:
 * running out of memory comes back as FSB_OPEN_CANNOT_OPEN.
 */
#include <qx/support/fsb_file.h>

#include "mm_file.h"

#include <qx/support/trace.h>

#include <platform/replace_file.h>

#include <cerrno>
#include <new>

int fsb_renameNoReplace(const wchar_t* from, const wchar_t* to) noexcept {
    char fromPath[PATH_MAX], toPath[PATH_MAX];
    if (!from || !to)
        return EINVAL;
    if (!fsb_system_path(from, fromPath) || !fsb_system_path(to, toPath))
        return ENAMETOOLONG;
    return qx::platform::rename_no_replace(fromPath, toPath);
}

fsb_file_ct::fsb_file_ct() noexcept : m_file(nullptr) {}

fsb_file_ct::~fsb_file_ct() { delete m_file; }

int fsb_file_ct::open(const wchar_t* path, uint32_t headerSize, uint32_t frameSize, bool writable) noexcept {
    // The old object goes first, so pointers taken from its buffers end here even when the new
    // open fails.
    delete m_file;
    m_file = new (std::nothrow) mm_file_ct;
    if (!m_file) {
        QX_DBG::LogNL(QX_LOG_ERROR, "@ fsb_file_ct: out of memory");
        return FSB_OPEN_CANNOT_OPEN;
    }
    try {
        return m_file->open(path, headerSize, frameSize, writable);
    } catch (...) {  // the path copy kept for error lines ran out of memory
        // The exception may come partway through the open, so close() puts the object back to its
        // closed state before the failure is returned.
        m_file->close();
        QX_DBG::LogNL(QX_LOG_ERROR, "@ fsb_file_ct: out of memory");
        return FSB_OPEN_CANNOT_OPEN;
    }
}

int fsb_file_ct::OpenRead(const wchar_t* path, uint32_t headerSize, uint32_t frameSize) noexcept {
    return open(path, headerSize, frameSize, false);
}

int fsb_file_ct::OpenReadWrite(const wchar_t* path, uint32_t headerSize, uint32_t frameSize) noexcept {
    return open(path, headerSize, frameSize, true);
}

void fsb_file_ct::Close() noexcept {
    delete m_file;
    m_file = nullptr;
}

int fsb_file_ct::IsOpened() const noexcept { return m_file && m_file->is_open() ? 1 : 0; }

int fsb_file_ct::IsWritable() const noexcept { return m_file && m_file->is_writable() ? 1 : 0; }

void* fsb_file_ct::GetHeaderBuffer() noexcept { return m_file ? m_file->header_buffer() : nullptr; }

void* fsb_file_ct::GetFrameBuffer(int index, bool keepNeighbour) noexcept {
    return m_file ? m_file->frame_buffer(index, keepNeighbour) : nullptr;
}
