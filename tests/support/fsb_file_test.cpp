// Frame-store file mapping: frame counts and refusals at open, window placement of read-write
// handles (read back from /proc/self/maps, so the real mappings are checked), bounds, large frames,
// read-write access and files that shrink while open.
#include "log_capture.h"

#include <qx/support/fsb_file.h>
#include <qx/support/trace.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kMiB = 1 << 20;
// The step by which windows are placed. A window spans up to four units and starts one unit before
// the unit of its frame, so unit 2 (32..48 MiB) is served by 16..80 MiB. Multiples of 16 MiB also
// meet the page alignment that mmap demands of offsets.
constexpr uint64_t kUnit = 16 * kMiB;

// Widens char by char, which is right for ASCII paths only.
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A sparse file of `size` bytes in the test's working folder; each (offset, byte) is written.
std::string make_file(const std::string& name, uint64_t size,
                      std::initializer_list<std::pair<uint64_t, uint8_t>> bytes = {}) {
    // ftruncate sets the size without writing data, so even the files of hundreds of MiB take
    // hardly any disk space. Bytes not listed read as 0, and O_TRUNC drops what an earlier run
    // left under the same name.
    const std::string path = (std::filesystem::current_path() / name).string();
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (auto [offset, value] : bytes)
        EXPECT_EQ(::pwrite(fd, &value, 1, static_cast<off_t>(offset)), 1);
    ::close(fd);
    return path;
}

// The file offset and length of the mapping that holds `p`, from /proc/self/maps.
struct mapping_t {
    uint64_t offset = 0;
    uint64_t length = 0;
    uintptr_t start = 0;
};
// Finds the line of /proc/self/maps whose range holds the address. The end of a range is
// exclusive, so an address equal to it belongs to another mapping.
mapping_t mapping_of(const void* p) {
    std::ifstream maps("/proc/self/maps");
    const auto address = reinterpret_cast<uintptr_t>(p);
    for (std::string line; std::getline(maps, line);) {
        unsigned long long start = 0, end = 0, offset = 0;
        // Reads "start-end perms offset" in hexadecimal; %*s skips the permissions without storing
        // them, so three values make a full match.
        if (std::sscanf(line.c_str(), "%llx-%llx %*s %llx", &start, &end, &offset) == 3 && address >= start &&
            address < end)
            return {offset, end - start, static_cast<uintptr_t>(start)};
    }
    // A null pointer from a refused frame also ends here. The zeros returned could pass for a
    // mapping at offset 0, so the failure is recorded first.
    ADD_FAILURE() << "no mapping holds " << p;
    return {};
}

TEST(FsbFileOpen, CountsWholeFramesAndRefusesWhatDoesNotFit) {
    const std::string hundred = make_file("hundred.fsb", 100);
    const std::string headerOnly = make_file("header_only.fsb", 40);
    const std::string empty = make_file("empty.fsb", 0);
    // The result is the count of whole frames behind the header: (100 - 40) / 20 = 3, and (100 -
    // 40) / 30 = 2. A count of 0 is still a successful open, as for the 40-byte file that is all
    // header, while a file of 0 bytes is refused with its own code.
    struct {
        const char* what;
        std::string path;
        uint32_t header, frame;
        int result;
        int opened;
    } cases[] = {
        {"three whole frames", hundred, 40, 20, 3, 1},
        {"a partial last frame is not counted", hundred, 40, 30, 2, 1},
        {"no header", hundred, 0, 100, 1, 1},
        {"header alone", headerOnly, 40, 20, 0, 1},
        {"empty file", empty, 0, 20, FSB_OPEN_EMPTY, 0},
        {"missing file", "missing.fsb", 0, 20, FSB_OPEN_CANNOT_OPEN, 0},
        {"frame size 0", hundred, 40, 0, FSB_OPEN_BAD_LAYOUT, 0},
        {"file shorter than its header", hundred, 101, 20, FSB_OPEN_BAD_LAYOUT, 0},
        {"a folder cannot be mapped", std::filesystem::current_path().string(), 0, 20, FSB_OPEN_CANNOT_MAP, 0},
    };
    for (const auto& c : cases) {
        // A new handle for each row, so no state carries over from the one before.
        fsb_file_ct file;
        EXPECT_EQ(file.OpenRead(wide(c.path).c_str(), c.header, c.frame), c.result) << c.what;
        EXPECT_EQ(file.IsOpened(), c.opened) << c.what;
        EXPECT_EQ(file.IsWritable(), 0) << c.what;
    }
}

TEST(FsbFileOpen, RefusesMoreFramesThanAnIntCounts) {
    // Two bytes more than INT_MAX: a header of 2 leaves exactly INT_MAX one-byte frames, and
    // without a header the count no longer fits an int.
    const std::string path = make_file("many.fsb", uint64_t(INT_MAX) + 2);
    fsb_file_ct file;
    EXPECT_EQ(file.OpenRead(wide(path).c_str(), 2, 1), INT_MAX);
    EXPECT_EQ(file.OpenRead(wide(path).c_str(), 0, 1), FSB_OPEN_BAD_LAYOUT);
    // The handle was open from the first call; a refused reopen leaves it closed and does not fall
    // back to the earlier file.
    EXPECT_EQ(file.IsOpened(), 0);
}

TEST(FsbFileAccess, HeaderAndFramesPointAtTheirBytes) {
    // Marks the first and last header byte (0 and 39) and the first byte of each frame (40, 60,
    // 80), so a pointer that is off by one shows a 0.
    const std::string path = make_file("small.fsb", 100, {{0, 0xA0}, {39, 0xA1}, {40, 0xB0}, {60, 0xB1}, {80, 0xB2}});
    fsb_file_ct file;
    ASSERT_EQ(file.OpenRead(wide(path).c_str(), 40, 20), 3);
    const auto* header = static_cast<const uint8_t*>(file.GetHeaderBuffer());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header[0], 0xA0);
    EXPECT_EQ(header[39], 0xA1);
    for (int i = 0; i < 3; ++i) {
        const auto* frame = static_cast<const uint8_t*>(file.GetFrameBuffer(i, false));
        ASSERT_NE(frame, nullptr) << i;
        EXPECT_EQ(frame[0], 0xB0 + i) << i;
    }
    // Valid frames are 0..2, so -1 and 3 are the nearest indices outside. INT_MAX covers an index
    // whose byte offset, times 20, would no longer fit 32 bits.
    EXPECT_EQ(file.GetFrameBuffer(-1, false), nullptr);
    EXPECT_EQ(file.GetFrameBuffer(3, false), nullptr);
    EXPECT_EQ(file.GetFrameBuffer(INT_MAX, true), nullptr);

    // Opens again without Close and with another layout: 100 / 20 = 5 frames. With a header size
    // of 0 there is nothing to point at, so the header buffer is null although the file is open.
    ASSERT_EQ(file.OpenRead(wide(path).c_str(), 0, 20), 5);
    EXPECT_EQ(file.GetHeaderBuffer(), nullptr) << "no header to hand out";
    file.Close();
    EXPECT_EQ(file.IsOpened(), 0);
    EXPECT_EQ(file.GetFrameBuffer(0, false), nullptr);
    EXPECT_EQ(file.GetHeaderBuffer(), nullptr);
}

TEST(FsbFileWindows, AFileOfOneUnitOrLessIsMappedWhole) {
    const std::string path = make_file("five.fsb", 5 * kMiB);
    fsb_file_ct file;
    ASSERT_EQ(file.OpenReadWrite(wide(path).c_str(), 0, kMiB), 5);
    // Jumps to the end and back: the same mapping must serve each frame.
    for (int i : {0, 4, 2}) {
        const mapping_t m = mapping_of(file.GetFrameBuffer(i, false));
        EXPECT_EQ(m.offset, 0u) << i;
        EXPECT_EQ(m.length, 5 * kMiB) << i;
    }
}

TEST(FsbFileWindows, WindowsOfFourUnitsStartOneUnitBeforeTheFrame) {
    // 200 MiB of 1 MiB frames: frame n starts at n MiB.
    const std::string path = make_file("large.fsb", 200 * kMiB, {{20 * kMiB, 20}, {40 * kMiB, 40}, {199 * kMiB, 199}});
    fsb_file_ct file;
    ASSERT_EQ(file.OpenReadWrite(wide(path).c_str(), 0, kMiB), 200);
    // The unit is the frame's start divided by 16 MiB. Frame 199 lies in unit 199 / 16 = 12, so
    // its window starts at 11 * 16 = 176 MiB and only 24 MiB are left up to the end of the file.
    struct {
        int frame;
        uint64_t offset, length;
    } cases[] = {
        {20, 0, 4 * kUnit},                              // unit 1 -> window 1 at 0
        {40, kUnit, 4 * kUnit},                          // unit 2 -> window 2 at 16 MiB
        {199, 11 * kUnit, 200 * kMiB - 11 * kUnit},      // unit 12 -> window 12, cut at the end
    };
    for (const auto& c : cases) {
        const auto* frame = static_cast<const uint8_t*>(file.GetFrameBuffer(c.frame, false));
        ASSERT_NE(frame, nullptr) << c.frame;
        // The bytes written into the file equal the frame numbers, so this shows that the right
        // part of the file is mapped.
        EXPECT_EQ(frame[0], c.frame) << c.frame;
        const mapping_t m = mapping_of(frame);
        EXPECT_EQ(m.offset, c.offset) << c.frame;
        EXPECT_EQ(m.length, c.length) << c.frame;
        // The distance into the mapping must equal the distance into the window: frame 40 starts
        // at 40 - 16 = 24 MiB.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(frame) - m.start, c.frame * kMiB - c.offset) << c.frame;
    }
    // A 16-byte header pushes the last frame over the end of the file, leaving 199 whole ones. The
    // header is served from a window at offset 0.
    ASSERT_EQ(file.OpenReadWrite(wide(path).c_str(), 16, kMiB), 199);
    const mapping_t header = mapping_of(file.GetHeaderBuffer());
    EXPECT_EQ(header.offset, 0u);
    EXPECT_EQ(header.length, 4 * kUnit);
}

TEST(FsbFileWindows, KeepNeighbourStaysInTheWindowWhileTheFrameFits) {
    const std::string path = make_file("neighbour.fsb", 100 * kMiB);
    fsb_file_ct file;
    ASSERT_EQ(file.OpenReadWrite(wide(path).c_str(), 0, kMiB), 100);
    // Frame 31 lies in unit 1 (window 1, 0..64 MiB); frames 32..63 in units 2 and 3.
    ASSERT_EQ(mapping_of(file.GetFrameBuffer(31, true)).offset, 0u);
    // The order matters, as each step starts from the window the previous one left. Frame 47 is in
    // unit 2, next to window 1, and stays. Frame 48 is in unit 3, two away, so it gets window 3 at
    // 32 MiB although 0..64 MiB would hold it. Frame 40 then stays in window 3, but frame 30 lies
    // before its start and goes back to window 1.
    const std::pair<int, uint64_t> walk[] = {{32, 0}, {31, 0}, {33, 0}, {47, 0}, {48, 2 * kUnit}, {40, 2 * kUnit}, {30, 0}};
    for (auto [frame, offset] : walk)
        EXPECT_EQ(mapping_of(file.GetFrameBuffer(frame, true)).offset, offset)
            << "frame " << frame << " read back and forth across unit borders";
    // Without keepNeighbour the frame's own window is taken.
    EXPECT_EQ(mapping_of(file.GetFrameBuffer(33, false)).offset, kUnit);
    // Frame 63 lies in unit 3, next to window 2 (16..80 MiB), which holds it.
    EXPECT_EQ(mapping_of(file.GetFrameBuffer(63, true)).offset, kUnit);
}

TEST(FsbFileWindows, FramesLargerThanAWindowSlotGetAWindowOfTheirOwn) {
    // 50 MiB frames: frame 1 lies at 50..100 MiB, beyond window 3 (32..96 MiB).
    constexpr uint64_t kFrame = 50 * kMiB;
    // The 123 extra bytes are no whole frame and must not be counted. Markers sit at both ends of
    // frame 1 and on the last byte of frame 3.
    const std::string path = make_file("huge_frames.fsb", 4 * kFrame + 123,
                                       {{kFrame, 1}, {2 * kFrame - 1, 0x11}, {4 * kFrame - 1, 0x44}});
    fsb_file_ct file;
    ASSERT_EQ(file.OpenReadWrite(wide(path).c_str(), 0, kFrame), 4);
    const auto* frame1 = static_cast<const uint8_t*>(file.GetFrameBuffer(1, false));
    ASSERT_NE(frame1, nullptr);
    EXPECT_EQ(frame1[0], 1);
    EXPECT_EQ(frame1[kFrame - 1], 0x11);
    // Only coverage is required: the mapping must hold 50..100 MiB completely, wherever it starts.
    const mapping_t m = mapping_of(frame1);
    EXPECT_LE(m.offset, kFrame);
    EXPECT_GE(m.offset + m.length, 2 * kFrame);
    // Frame 3 ends at 200 MiB, just before the 123 spare bytes, so a window cut too early would
    // miss its last byte.
    const auto* frame3 = static_cast<const uint8_t*>(file.GetFrameBuffer(3, false));
    ASSERT_NE(frame3, nullptr);
    EXPECT_EQ(frame3[kFrame - 1], 0x44) << "the last byte of the last whole frame is mapped";
}

TEST(FsbFileReadWrite, WritesReachTheFileAndExcludeOtherOpens) {
    const std::string path = make_file("rw.fsb", 64);
    {
        fsb_file_ct writer;
        // (64 - 4) / 20 = 3 frames, which use the file up to its last byte.
        ASSERT_EQ(writer.OpenReadWrite(wide(path).c_str(), 4, 20), 3);
        EXPECT_EQ(writer.IsWritable(), 1);
        fsb_file_ct other;
        EXPECT_EQ(other.OpenRead(wide(path).c_str(), 4, 20), FSB_OPEN_CANNOT_OPEN) << "a read-write open is exclusive";
        static_cast<uint8_t*>(writer.GetHeaderBuffer())[0] = 0x5A;
        // Byte 19 of frame 2 is byte 4 + 2 * 20 + 19 = 63 of the file, the last one. The writer is
        // destroyed at the end of this block, before the file is read back.
        static_cast<uint8_t*>(writer.GetFrameBuffer(2, false))[19] = 0xA5;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 64u) << "the size never changes";
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x5A);
    EXPECT_EQ(static_cast<uint8_t>(bytes[4 + 2 * 20 + 19]), 0xA5);

    fsb_file_ct a, b;
    EXPECT_EQ(a.OpenRead(wide(path).c_str(), 4, 20), 3);
    EXPECT_EQ(b.OpenRead(wide(path).c_str(), 4, 20), 3) << "read opens share the file";
    fsb_file_ct writer;
    // Refused because `a` and `b` are still open: a read-write open needs the file to itself, just
    // as it shuts out readers.
    EXPECT_EQ(writer.OpenReadWrite(wide(path).c_str(), 4, 20), FSB_OPEN_CANNOT_OPEN);
}

// The first byte behind `p`, or -1 for null: touching it is what faults on a page past the end.
int first_byte(const void* p) { return p ? *static_cast<const volatile uint8_t*>(p) : -1; }

// Another program cuts the file while it is open: frames past the new end are refused and the
// count follows, frames still inside come out whole, for read and read-write handles; a read
// handle's frame stays readable however the file changes behind it.
TEST(FsbFileShrink, FramesPastTheNewEndAreRefusedNotFaulted) {
    // The header of 16 bytes keeps frames off page borders, so the new end of the file can fall
    // inside a page.
    constexpr uint64_t kFrame = 64 * 1024;
    constexpr uint64_t kHeader = 16;
    for (const bool writable : {false, true}) {
        SCOPED_TRACE(writable ? "read-write" : "read");
        const std::string path = make_file("shrinks.fsb", kHeader + 10 * kFrame,
                                           {{0, 0x77}, {kHeader + 2 * kFrame, 2}, {kHeader + 9 * kFrame, 9}});
        fsb_file_ct file;
        const int opened = writable ? file.OpenReadWrite(wide(path).c_str(), kHeader, kFrame)
                                    : file.OpenRead(wide(path).c_str(), kHeader, kFrame);
        ASSERT_EQ(opened, 10);
        const void* last = file.GetFrameBuffer(9, false);
        ASSERT_EQ(first_byte(last), 9);

        // One byte short of the end of frame 2, so only frames 0 and 1 are still whole.
        ASSERT_EQ(::truncate(path.c_str(), kHeader + 3 * kFrame - 1), 0);
        // Only for read handles: through a read-write mapping, touching a page past the new end
        // would raise SIGBUS and end the test program.
        if (!writable) {
            EXPECT_EQ(first_byte(last), 9) << "a frame already handed out is ours";
        }
        EXPECT_EQ(first_byte(file.GetFrameBuffer(9, false)), -1);
        EXPECT_EQ(first_byte(file.GetFrameBuffer(2, true)), -1) << "frame 2 lost its last byte";
        const auto* frame1 = static_cast<const uint8_t*>(file.GetFrameBuffer(1, false));
        ASSERT_NE(frame1, nullptr);
        // This byte was never written, so 0 is its real content; reading it shows that frame 1 is
        // reachable up to its end.
        EXPECT_EQ(frame1[kFrame - 1], 0);
        EXPECT_EQ(first_byte(file.GetHeaderBuffer()), 0x77);

        // Leaves 15 of the 16 header bytes, so now the header is refused as well as the frames.
        ASSERT_EQ(::truncate(path.c_str(), kHeader - 1), 0);
        EXPECT_EQ(file.GetHeaderBuffer(), nullptr);
        EXPECT_EQ(file.GetFrameBuffer(0, false), nullptr);
        EXPECT_EQ(file.IsOpened(), 1) << "the handle stays open on what is left";
    }
}

TEST(FsbFileLog, FailureLinesNameTheFileTheFrameAndTheReason) {
    const std::string path = make_file("logged.fsb", 100);
    // Sends error lines to the debugger output, which the capture below collects; the setting is
    // process-wide and is turned off again after the block.
    ConsoleLog_Init2(QX_LOG_ERROR | QX_LOG_TO_DEBUGGER);
    std::string lines;
    {
        qx_test::debug_capture_ct capture;
        fsb_file_ct file;
        // Three failures of different kinds: a missing file (error 2, ENOENT), a header of 200
        // bytes for a file of 100, and frame 12 where the valid ones are 0..9. The successful open
        // in between is needed to reach the frame check.
        file.OpenRead(wide(path + ".missing").c_str(), 0, 10);
        file.OpenRead(wide(path).c_str(), 200, 10);
        ASSERT_EQ(file.OpenRead(wide(path).c_str(), 0, 10), 10);
        file.GetFrameBuffer(12, false);
        // Copied out while the capture still exists, as the checks come after its end.
        lines = capture.joined();
    }
    ConsoleLog_Init2(0);
    EXPECT_NE(lines.find("OpenRead(\"" + path + ".missing\") (2) "), std::string::npos) << lines;
    EXPECT_NE(lines.find("file of 100 bytes does not fit a header of 200 bytes"), std::string::npos) << lines;
    EXPECT_NE(lines.find("frame 12 lies outside the 10 frames"), std::string::npos) << lines;
}

}  // namespace
