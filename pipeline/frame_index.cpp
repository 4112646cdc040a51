#include "frame_index.h"

#include <platform/fd_io.h>
#include <platform/replace_file.h>
#include <platform/unique_fd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Files from "QX261225" on mark a frame without pts with kNoPtsStep, so that a step of 0 means two
// frames with equal pts; older files (from "QX160607") wrote a step of 0 for "no pts".
constexpr char kSignature[9] = "QX261225";
constexpr char kOldestSignature[9] = "QX160607";
constexpr uint32_t kNoPtsStep = 0x80000000u;  // a step back of 2^31 ticks: never between two frames
constexpr int kHeaderBytes = 16;
constexpr int kRecordBytes = 16;

void put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t get32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int16_t get16s(const unsigned char* p) { return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8); }

// The file keeps each value as a signed 32-bit step from the previous entry's; the arithmetic is
// done unsigned so that any pair of 64-bit values gives a defined step.
uint32_t step(int64_t value, int64_t previous) {
    return static_cast<uint32_t>(static_cast<uint64_t>(value) - static_cast<uint64_t>(previous));
}
// True when a record can hold the step from `previous` to `value` exactly: a signed 32-bit
// difference, and for a pts never the one that marks "no pts".
bool step_holds(int64_t value, int64_t previous, bool isPts) {
    int64_t difference = 0;
    if (__builtin_sub_overflow(value, previous, &difference)) return false;
    const int64_t lowest = isPts ? int64_t{INT32_MIN} + 1 : int64_t{INT32_MIN};
    return difference >= lowest && difference <= INT32_MAX;
}
int64_t advance(int64_t previous, uint32_t stored) {
    return static_cast<int64_t>(static_cast<uint64_t>(previous) +
                                static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(stored))));
}

// True when all `size` bytes arrived: a failed read and a file cut short both refuse it.
bool read_exact(int fd, void* data, size_t size) {
    const auto got = qx::platform::read_all(fd, data, size);
    return got.error == 0 && got.done == size;
}

}  // namespace

int qx_frmVtr_ct::resize(int n) {
    if (n < 0 || n > kMaxFrames) return -22;
    sync_lock_guard hold(*this);
    try {
        m_entries.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return -12;
    }
    if (m_last >= n) m_last = n - 1;
    return 0;
}

void qx_frmVtr_ct::clear() {
    sync_lock_guard hold(*this);
    for (auto& e : m_entries) e = qx_frmEntry_st{};
    m_last = -1;
    m_interval = -1;
}

void qx_frmVtr_ct::forget_after(int i) {
    sync_lock_guard hold(*this);
    for (size_t k = static_cast<size_t>(std::max(0, i + 1)); k < m_entries.size(); ++k) m_entries[k] = qx_frmEntry_st{};
    m_last = std::min(m_last, std::max(-1, i));
    m_interval = -1;
}

bool qx_frmVtr_ct::checkable_after(int i, int64_t fileSize) {
    sync_lock_guard hold(*this);
    for (int k = std::max(0, i + 1); k <= m_last; ++k) {
        const qx_frmEntry_st& e = m_entries[k];
        if (e.pts == INT64_MIN && e.pos < 0) return false;
        if (fileSize > 0 && e.pos >= fileSize) return false;
    }
    return true;
}

int qx_frmVtr_ct::record(int i, bool key, int64_t pos, int64_t pts, int64_t seekKey) {
    sync_lock_guard hold(*this);
    if (i >= 0 && i < static_cast<int>(m_entries.size())) {
        m_entries[i] = qx_frmEntry_st{key ? 1 : 0, pos, pts, seekKey};
        if (i == m_last + 1) {
            // A frame may fill the gap before entries recorded earlier (after a roll back).
            m_last = i;
            while (m_last + 1 < static_cast<int>(m_entries.size()) && m_entries[m_last + 1].key != -1) ++m_last;
        }
    }
    return m_last;
}

bool qx_frmVtr_ct::entry(int i, qx_frmEntry_st* out) {
    sync_lock_guard hold(*this);
    if (i < 0 || i >= static_cast<int>(m_entries.size())) return false;
    *out = m_entries[i];
    return true;
}

int qx_frmVtr_ct::refine(int estimate, int64_t value, int mode) {
    sync_lock_guard hold(*this);
    if (estimate < 0 || m_last < 0) return 0;
    auto field = [&](int i) { return mode == 2 ? m_entries[i].pos : m_entries[i].pts; };
    // An estimate beyond the run starts the walk at its end: with a variable frame rate the
    // estimate may overshoot frames the index does hold.
    int e = estimate > m_last ? m_last : estimate;
    while (e > 0 && (field(e) == INT64_MIN || field(e) > value)) --e;
    if (field(e) != INT64_MIN && field(e) > value) return e;  // before the first recorded frame
    while (e < m_last) {
        const int64_t next = field(e + 1);
        if (next == INT64_MIN) {
            ++e;  // a frame without this field says nothing; look past it
            continue;
        }
        if (next > value) break;
        ++e;
    }
    if (e == m_last && field(e) != value && field(e) < value) return m_last + 1;
    return e;
}

int qx_frmVtr_ct::last_key_locked(int i) const {
    if (i < 0 || i > m_last) i = m_last;
    while (i >= 0 && m_entries[i].key == 0) --i;
    return i;
}

int qx_frmVtr_ct::last_key_at_or_before(int i) {
    sync_lock_guard hold(*this);
    return last_key_locked(i);
}

int qx_frmVtr_ct::save(const std::string& path) {
    std::vector<unsigned char> bytes;
    int last = -1;
    {
        sync_lock_guard hold(*this);
        bytes.assign(kHeaderBytes + static_cast<size_t>(m_last + 1) * kRecordBytes, 0);
        int64_t prevPos = 0, prevPts = 0, prevKey = 0;
        for (int i = 0; i <= m_last; ++i) {
            const qx_frmEntry_st& e = m_entries[i];
            // Steps go from the last frame that had a pts.
            const bool noPts = e.pts == INT64_MIN;
            const int64_t key = e.seekKey == INT64_MIN ? prevKey : e.seekKey;
            // Entry 0 is never read back (a reader has its own). The file stops before the first
            // frame whose steps a record cannot hold: the decoder records the rest again instead
            // of a reader misreading them.
            if (i > 0 && !(step_holds(e.pos, prevPos, false) && (noPts || step_holds(e.pts, prevPts, true)) &&
                           step_holds(key, prevKey, false)))
                break;
            unsigned char* r = &bytes[kHeaderBytes + static_cast<size_t>(i) * kRecordBytes];
            put16(r, static_cast<uint32_t>(i) & 0xFFFF);
            put16(r + 2, static_cast<uint32_t>(e.key) & 0xFFFF);
            put32(r + 4, step(e.pos, prevPos));
            put32(r + 8, noPts ? kNoPtsStep : step(e.pts, prevPts));
            put32(r + 12, step(key, prevKey));
            prevPos = e.pos;
            if (!noPts) prevPts = e.pts;
            prevKey = key;
            last = i;
        }
        bytes.resize(kHeaderBytes + static_cast<size_t>(last + 1) * kRecordBytes);
        put32(&bytes[0], static_cast<uint32_t>(m_entries.size()));
        put32(&bytes[4], static_cast<uint32_t>(last));
        std::memcpy(&bytes[8], kSignature, 8);
    }
    // Readable by its owner only; replaced whole, so a link planted at or beside `path` is never
    // written through.
    if (qx::platform::replace_file(path, bytes.data(), bytes.size(), 0600) != 0) return -1;
    return last;
}

int qx_frmVtr_ct::load(const std::string& path, int maxCapacity) {
    const qx::platform::unique_fd_ct in = qx::platform::open_fd(path.c_str(), O_RDONLY);
    if (!in) return -1;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    unsigned char header[kHeaderBytes];
    if (!read_exact(in.get(), header, sizeof header)) return -3;
    if (header[8] != 'Q' || header[9] != 'X' || header[10] == '-') return -1;
    if (std::memcmp(&header[8], kOldestSignature, 8) < 0) return -2;
    const bool zeroStepIsNoPts = std::memcmp(&header[8], kSignature, 8) < 0;

    const int64_t capacity = static_cast<int32_t>(get32(&header[0]));
    const int64_t fileLast = static_cast<int32_t>(get32(&header[4]));
    const int64_t bound = maxCapacity < kMaxFrames ? maxCapacity : kMaxFrames;
    if (capacity < 1 || capacity > bound || fileLast < -1 || fileLast >= capacity) return -3;
    if (st.st_size < kHeaderBytes + (fileLast + 1) * kRecordBytes) return -3;  // torn or cut short

    sync_lock_guard hold(*this);
    // Every record is read and checked before the index changes, so a refused file leaves it as
    // it was (entries of a half-read file would otherwise join the run as recorded frames).
    const int f = static_cast<int>(std::min<int64_t>(m_last, capacity - 1));
    std::vector<unsigned char> records;
    if (f >= 0 && f < fileLast) {
        records.resize(static_cast<size_t>(fileLast - f) * kRecordBytes);
        if (::lseek(in.get(), kHeaderBytes + static_cast<off_t>(f + 1) * kRecordBytes, SEEK_SET) < 0 ||
            !read_exact(in.get(), records.data(), records.size()))
            return -3;
        for (size_t at = 0; at < records.size(); at += kRecordBytes) {
            const int16_t key = get16s(&records[at + 2]);
            if (key != 0 && key != 1) return -3;  // only recorded frames are ever written
        }
    }
    std::memcpy(m_signature, &header[8], 8);
    m_signature[8] = 0;
    if (capacity != static_cast<int64_t>(m_entries.size())) {
        if (resize(static_cast<int>(capacity)) != 0) return -3;
    }
    if (f >= fileLast) return static_cast<int>(fileLast);
    if (f < 0) return -2;

    // Steps continue from the values this index holds: those of the last frame with a pts.
    int64_t prevPts = 0;
    for (int i = f; i >= 0; --i)
        if (m_entries[i].pts != INT64_MIN) {
            prevPts = m_entries[i].pts;
            break;
        }
    int k = last_key_locked(f);
    int reached = static_cast<int>(fileLast);
    for (int i = f + 1; i <= fileLast; ++i) {
        const unsigned char* r = &records[static_cast<size_t>(i - f - 1) * kRecordBytes];
        const uint32_t ptsStep = get32(r + 8);
        if (zeroStepIsNoPts && ptsStep == kNoPtsStep) {
            // A step back of 2^31 ticks, which newer files cannot hold: this frame and those after
            // it are left for the decoder to record, so that saving the index never changes it.
            reached = i - 1;
            break;
        }
        const qx_frmEntry_st& prev = m_entries[i - 1];
        qx_frmEntry_st& e = m_entries[i];
        e.key = get16s(r + 2);
        e.pos = advance(prev.pos, get32(r + 4));
        if (ptsStep == (zeroStepIsNoPts ? 0u : kNoPtsStep)) {
            e.pts = INT64_MIN;
        } else {
            prevPts = advance(prevPts, ptsStep);
            e.pts = prevPts;
        }
        e.seekKey = advance(prev.seekKey == INT64_MIN ? 0 : prev.seekKey, get32(r + 12));
        if (e.key != 0) {
            if (k >= 0 && i - k > m_interval) m_interval = i - k;
            k = i;
        }
    }
    m_last = reached;
    return m_last;
}

int qx_frmVtr_ct::capacity() {
    sync_lock_guard hold(*this);
    return static_cast<int>(m_entries.size());
}

int qx_frmVtr_ct::last() {
    sync_lock_guard hold(*this);
    return m_last;
}

int qx_frmVtr_ct::interval() {
    sync_lock_guard hold(*this);
    return m_interval;
}
