/*
 * Turns a file made of a header and fixed-size frames into pointers to the header or to one frame.
 * open() checks the layout and records the sizes that later calls calculate with. header_buffer()
 * and frame_buffer() then check the file's size through still_holds() and take one of two ways:
 * read_copy() for read opens, the mapped view for read-write ones. Header and frames share that
 * single view, so in a read-write open a pointer lasts only until a call has to map another
 * window.
 */
#include "mm_file.h"

#include "platform/utf_convert.h"

#include <qx/support/errors.h>
#include <qx/support/fsb_file.h>
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>

namespace {

constexpr uint32_t kMinimumUnit = 0x1000000;  // 16 MiB: windows move at most once per 16 MiB read
constexpr uint64_t kUnitsPerWindow = 4;

uint32_t view_unit() noexcept {
    static const uint32_t unit = [] {
        // Doubling keeps the unit a multiple of the granularity, which the start of a mapping must
        // be. A granularity of 4 KiB is doubled 12 times to reach 16 MiB.
        uint32_t u = qx::platform::mapping_granularity();
        while (u < kMinimumUnit)
            u <<= 1;
        return u;
    }();
    return unit;
}

}  // namespace

bool fsb_system_path(const wchar_t* path, char (&out)[PATH_MAX]) noexcept {
    constexpr std::size_t kLongestCharacter = 4;
    const std::size_t written = qx::support::wide_to_utf8(out, sizeof out, path);
    // A conversion that ends within four bytes of the buffer's end may have stopped because the
    // next character did not fit, so it counts as too long. With a PATH_MAX of 4096, 4091 bytes
    // pass and 4092 are refused.
    if (written + kLongestCharacter >= sizeof out) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

mm_file_ct::~mm_file_ct() { close(); }

void mm_file_ct::log_failure(const char* operation, int error) const noexcept {
    QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ fsb_file_ct.%s(\"%ls\") %ls", operation, m_path.c_str(),
                                             win_getErrorMsg(static_cast<uint32_t>(error))));
}

int mm_file_ct::open(const wchar_t* path, uint32_t headerSize, uint32_t frameSize, bool writable) {
    close();
    m_path = path ? path : L"";
    const char* operation = writable ? "OpenReadWrite" : "OpenRead";
    char systemPath[PATH_MAX];
    if (!path || !fsb_system_path(path, systemPath) || !m_file.open(systemPath, writable)) {
        // The path conversion and the open report through errno, but a null path reaches neither
        // of them, so it gets its own code.
        log_failure(operation, path ? errno : EINVAL);
        return FSB_OPEN_CANNOT_OPEN;
    }
    if (!m_file.size(&m_fileSize)) {
        log_failure(operation, errno);
        close();
        return FSB_OPEN_NO_SIZE;
    }
    if (m_fileSize == 0) {
        log_failure(operation, ENODATA);
        close();
        return FSB_OPEN_EMPTY;
    }
    if (!m_file.mappable()) {
        log_failure(operation, errno);
        close();
        return FSB_OPEN_CANNOT_MAP;
    }
    // The two tests come before the arithmetic because a frame size of 0 cannot divide and a
    // header larger than the file would wrap the subtraction. An incomplete last frame is not
    // counted: 1000 bytes with a header of 100 and frames of 400 give 2 frames.
    const uint64_t frames = frameSize == 0 || m_fileSize < headerSize ? 0 : (m_fileSize - headerSize) / frameSize;
    if (frameSize == 0 || m_fileSize < headerSize || frames > INT_MAX) {
        QX_DBG::LogNL(QX_LOG_ERROR,
                      scq_swprintf(L"@ fsb_file_ct.%s(\"%ls\") file of %llu bytes does not fit a header of %u "
                                   L"bytes and frames of %u bytes",
                                   operation, m_path.c_str(), static_cast<unsigned long long>(m_fileSize),
                                   headerSize, frameSize));
        close();
        return FSB_OPEN_BAD_LAYOUT;
    }
    m_headerSize = headerSize;
    m_frameSize = frameSize;
    m_unit = view_unit();
    m_frameCount = static_cast<int>(frames);
    m_viewIndex = kNoWindow;
    return m_frameCount;
}

void mm_file_ct::close() noexcept {
    m_view.reset();
    m_file.close();
    m_viewIndex = kNoWindow;
    m_frameCount = 0;
}

uint8_t* mm_file_ct::map_covering(int64_t index, uint64_t begin, uint64_t bytes) noexcept {
    uint64_t offset = 0;
    uint64_t length = m_fileSize;
    if (m_fileSize > m_unit) {
        // With a unit of 16 MiB, window 3 starts at 32 MiB and ends at 96 MiB or at the end of the
        // file. The negative header index starts at 0. The offset never passes the file's end,
        // because the callers have checked that the requested range lies inside the file.
        offset = index > 0 ? static_cast<uint64_t>(index - 1) * m_unit : 0;
        length = std::min<uint64_t>(kUnitsPerWindow * m_unit, m_fileSize - offset);
    }
    if (begin < offset || begin - offset + bytes > length) {
        const uint64_t granularity = qx::platform::mapping_granularity();
        // A mapping must start on the granularity, so the start is rounded down and the length
        // grows by the same amount. With a granularity of 0x1000, begin 0x12345678 maps from
        // 0x12345000 and the returned pointer lies 0x678 bytes in.
        offset = begin / granularity * granularity;
        length = begin + bytes - offset;
        // The header keeps kNoWindow so that header_buffer() can find its view again. kExactWindow
        // equals no grid window, so the next frame_buffer() call maps afresh.
        if (index != kNoWindow)
            index = kExactWindow;
    }
    if (length > SIZE_MAX || !m_view.map(m_file, offset, static_cast<size_t>(length))) {
        const int error = length > SIZE_MAX ? ENOMEM : errno;
        m_viewIndex = kNoWindow;
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ MapViewOfFile() failed(%d). Offset=0x%08X%08X", error,
                                                 static_cast<unsigned>(offset >> 32),
                                                 static_cast<unsigned>(offset & 0xFFFFFFFFu)));
        log_failure(index == kNoWindow ? "GetHeaderBuffer" : "GetFrameBuffer", error);
        return nullptr;
    }
    m_viewIndex = index;
    return m_view.data() + (begin - offset);
}

bool mm_file_ct::still_holds(uint64_t end, const char* operation) noexcept {
    uint64_t size = 0;
    if (!m_file.size(&size)) {
        log_failure(operation, errno);
        return false;
    }
    // The known size only ever goes down: a file that grows keeps the frame count it had, even
    // after an earlier shrink. The cast cannot overflow, since the new count is no larger than the
    // one open() held against INT_MAX.
    if (size < m_fileSize) {
        m_fileSize = size;
        m_frameCount = size < m_headerSize ? 0 : static_cast<int>((size - m_headerSize) / m_frameSize);
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ fsb_file_ct.%s(\"%ls\") the file shrank to %llu bytes: %d "
                                                 L"frames left",
                                                 operation, m_path.c_str(), static_cast<unsigned long long>(size),
                                                 m_frameCount));
    }
    return end <= m_fileSize;
}

uint8_t* mm_file_ct::read_copy(std::unique_ptr<uint8_t[]>& copy, uint32_t& copySize, uint64_t begin, uint32_t bytes,
                               const char* operation) noexcept {
    // The buffer is reused while it is large enough, so a pointer from an earlier call shows the
    // newly read bytes after the next one.
    if (copySize < bytes) {
        copy.reset(new (std::nothrow) uint8_t[bytes]);
        // A size of 0 after a failed allocation makes the next call allocate again instead of
        // reading into null.
        copySize = copy ? bytes : 0;
        if (!copy) {
            log_failure(operation, ENOMEM);
            return nullptr;
        }
    }
    const int64_t got = m_file.read_at(begin, copy.get(), bytes);
    if (got < 0) {
        log_failure(operation, errno);
        return nullptr;
    }
    if (static_cast<uint64_t>(got) < bytes) {  // shrunk since the check: recount and refuse
        still_holds(begin + bytes, operation);
        return nullptr;
    }
    return copy.get();
}

uint8_t* mm_file_ct::header_buffer() noexcept {
    if (!is_open() || m_headerSize == 0 || !still_holds(m_headerSize, "GetHeaderBuffer"))
        return nullptr;
    if (!m_file.writable())
        return read_copy(m_headerCopy, m_headerCopySize, 0, m_headerSize, "GetHeaderBuffer");
    // kNoWindow also stands for nothing mapped, so the index alone is not enough and covers() has
    // to confirm the range.
    if (m_viewIndex == kNoWindow && m_view.covers(0, m_headerSize))
        return m_view.data();
    return map_covering(kNoWindow, 0, m_headerSize);
}

uint8_t* mm_file_ct::frame_buffer(int index, bool keepNeighbour) noexcept {
    if (!is_open())
        return nullptr;
    // A negative index wraps to a huge position here, which is harmless because the next test
    // refuses the index before the position is used.
    const uint64_t position = static_cast<uint64_t>(m_frameSize) * static_cast<uint64_t>(index) + m_headerSize;
    if (index < 0 || index >= m_frameCount || !still_holds(position + m_frameSize, "GetFrameBuffer")) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ fsb_file_ct.GetFrameBuffer(\"%ls\") frame %d lies outside "
                                                 L"the %d frames of the file",
                                                 m_path.c_str(), index, m_frameCount));
        return nullptr;
    }
    if (!m_file.writable())
        return read_copy(m_frameCopy, m_frameCopySize, position, m_frameSize, "GetFrameBuffer");
    const uint64_t unitIndex = position / m_unit;
    // Units 0 and 1 share window 1; later units use the window that starts one unit before them.
    // With a unit of 16 MiB, a frame at 40 MiB lies in unit 2 and gets window 2, from 16 to 80
    // MiB.
    const int64_t window = unitIndex == 0 ? 1 : static_cast<int64_t>(unitIndex);

    // With keepNeighbour a view one window away will also do, provided it covers the frame. Going
    // back and forth across a unit boundary then need not remap each time, and the pointer to the
    // previous frame stays good.
    const bool current = m_viewIndex == window ||
                         (keepNeighbour && m_viewIndex > 0 && (m_viewIndex == window + 1 || m_viewIndex + 1 == window));
    if (current && m_view.covers(position, m_frameSize))
        return m_view.data() + (position - m_view.offset());
    return map_covering(window, position, m_frameSize);
}
