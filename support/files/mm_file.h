// The mapped frame-store file behind fsb_file_ct: window placement over a file of fixed-size frames.
#pragma once

#include "platform/file_mapping.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

// The UTF-8 bytes the system opens for a wide path; false (ENAMETOOLONG) rather than a cut path.
bool fsb_system_path(const wchar_t* path, char (&out)[PATH_MAX]) noexcept;

// One open frame-store file and its mapped window. Used by one thread at a time; no lock.
//
// Windows are placed on a grid of view units (the mapping granularity doubled until it reaches
// 16 MiB): window k >= 1 starts at (k - 1) units and is four units long, cut at the end of the
// file; a file of one unit or less is mapped whole. The frame at file position p uses the window
// of unit p / unit (window 1 for unit 0), so any frame of up to two units lies inside it and
// sequential reading remaps once per unit. A frame or header that still does not fit (larger
// frames) gets a window of its own that covers it exactly. Nothing is ever mapped past the end of
// the file: a frame is handed out only when it lies wholly inside the file and the window.
//
// Another program may shrink the file while it is open, and touching a mapped page past the new
// end raises SIGBUS. So every access first checks the file's size (a file that shrank has its
// frames recounted, and frames past the new end are refused), and read opens never hand out
// mapped memory: the header and each frame are read into buffers of this object, so a file that
// shrinks at any moment only makes a read come back short. Read-write opens must hand out the
// mapping itself (stores go to the file); between the size check and the caller's use of the
// pointer a foreign truncation can still fault there. Our own opens cannot do it: a read-write
// open excludes every other open of the file by this library.
class mm_file_ct {
public:
    mm_file_ct() = default;
    virtual ~mm_file_ct();
    mm_file_ct(const mm_file_ct&) = delete;
    mm_file_ct& operator=(const mm_file_ct&) = delete;

    // Returns the frame count or a fsb_open_result_et failure (the file is then closed).
    int open(const wchar_t* path, uint32_t headerSize, uint32_t frameSize, bool writable);
    void close() noexcept;

    bool is_open() const noexcept { return m_file.is_open(); }
    bool is_writable() const noexcept { return m_file.is_open() && m_file.writable(); }

    uint8_t* header_buffer() noexcept;
    uint8_t* frame_buffer(int index, bool keepNeighbour) noexcept;

private:
    // Window indices that are not on the unit grid.
    static constexpr int64_t kNoWindow = -1;      // also the header window, which starts at offset 0
    static constexpr int64_t kExactWindow = -2;   // a window of its own for one large frame

    // Maps window `index` (>= 1), or the header window for kNoWindow, widened to an exact window
    // when [begin, begin + bytes) does not fit. Returns the pointer to `begin`, or null.
    uint8_t* map_covering(int64_t index, uint64_t begin, uint64_t bytes) noexcept;
    // Reads [begin, begin + bytes) of the file into `copy`; null when the file no longer holds it
    // all or the read fails.
    uint8_t* read_copy(std::unique_ptr<uint8_t[]>& copy, uint32_t& copySize, uint64_t begin, uint32_t bytes,
                       const char* operation) noexcept;
    // True while the file still holds [0, end). A file that shrank below the size seen so far has
    // its frame count cut to the whole frames it still holds.
    bool still_holds(uint64_t end, const char* operation) noexcept;
    void log_failure(const char* operation, int error) const noexcept;

    qx::platform::mapped_file_ct m_file;
    qx::platform::mapped_view_ct m_view;
    std::wstring m_path;         // for error lines
    uint32_t m_headerSize = 0;
    uint32_t m_frameSize = 0;
    uint32_t m_unit = 0;
    int m_frameCount = 0;
    int64_t m_viewIndex = kNoWindow;
    uint64_t m_fileSize = 0;      // as opened, or as last seen when it shrank since
    std::unique_ptr<uint8_t[]> m_headerCopy;  // read opens: the header, as last read
    uint32_t m_headerCopySize = 0;
    std::unique_ptr<uint8_t[]> m_frameCopy;   // read opens: the frame last read
    uint32_t m_frameCopySize = 0;
};
