// The header-only platform floor under every library: descriptors, whole transfers, replacing a
// file, the ffmpeg look-up and the export guard.
#include <platform/anonymous_pages.h>
#include <platform/export_guard.h>
#include <platform/fd_io.h>
#include <platform/ffmpeg_program.h>
#include <platform/replace_file.h>
#include <platform/unique_fd.h>
#include <platform/wake_fd.h>

#include <qx_test/test_env.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace qx::platform;

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string& path, const std::string& text, fs::perms perms) {
    std::ofstream(path, std::ios::binary) << text;
    // Setting the permissions afterwards makes them exact, whatever the umask took away when the
    // file was created.
    fs::permissions(path, perms);
}

// Sets or clears an environment variable for one scope.
class scoped_env_ct {
public:
    // Copies the old value before changing the variable, because setenv may invalidate the pointer
    // from getenv. The name is kept as a pointer only, so it has to outlive the object; a null
    // value removes the variable for the scope.
    scoped_env_ct(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~scoped_env_ct() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    const char* m_name;
    // Empty when the variable was not set before, so that the destructor removes it again instead
    // of leaving it set to an empty text.
    std::optional<std::string> m_old;
};

TEST(PlatformFloor, OwnedDescriptorsAreClosedOnceWhereverTheyEnd) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    {
        unique_fd_ct reader(pipeFds[0]);
        unique_fd_ct writer(pipeFds[1]);
        unique_fd_ct moved(std::move(reader));
        // The moved-from object must have given up its descriptor, or both destructors would close
        // the same number.
        EXPECT_FALSE(reader.valid());
        EXPECT_EQ(moved.get(), pipeFds[0]);
        moved = std::move(writer);  // closes the read end, takes the write end
        // F_GETFD fails on a closed descriptor, which makes it a probe for the close. It works as
        // long as nothing else in the process opens a descriptor in between and gets the same
        // number.
        EXPECT_EQ(::fcntl(pipeFds[0], F_GETFD), -1);
        EXPECT_EQ(moved.get(), pipeFds[1]);
    }
    EXPECT_EQ(::fcntl(pipeFds[1], F_GETFD), -1);

    const unique_fd_ct opened = open_fd("/dev/null", O_RDONLY);
    ASSERT_TRUE(opened);
    // The call above passed O_RDONLY alone, so close-on-exec has to come from open_fd itself.
    EXPECT_EQ(::fcntl(opened.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    errno = 0;
    EXPECT_FALSE(open_fd("/no/such/file", O_RDONLY));
    EXPECT_EQ(errno, ENOENT);
}

TEST(PlatformFloor, WholeTransfersTellAShortInputFromAFailure) {
    const std::string path = qx_test::make_temp_dir("io") + "/data";
    const std::string text(100000, 'x');
    {
        const unique_fd_ct out = open_fd(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const transfer_st written = write_all(out.get(), text.data(), text.size());
        EXPECT_EQ(written.error, 0);
        EXPECT_EQ(written.done, text.size());
    }
    const unique_fd_ct in = open_fd(path.c_str(), O_RDONLY);
    // Ten bytes more than the file holds, so the read has to meet the end of the file: 100010 are
    // asked for, 100000 are done and the error stays 0.
    std::string back(text.size() + 10, '\0');
    const transfer_st read = read_all(in.get(), back.data(), back.size());
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(read.done, text.size()) << "the end of the file ends the read early";

    const unique_fd_ct folder = open_fd(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    // A folder can be opened but not read, and the descriptor used on the next line was opened for
    // reading only. Both are real failures, which must show up in error, unlike the short read
    // above.
    EXPECT_EQ(read_all(folder.get(), back.data(), back.size()).error, EISDIR);
    EXPECT_EQ(write_all(in.get(), text.data(), 1).error, EBADF);
}

TEST(PlatformFloor, ReplacingAFileLeavesTheOldOrTheNewAndNothingElse) {
    const std::string dir = qx_test::make_temp_dir("replace");
    const std::string path = dir + "/target";
    write_text(path, "old", fs::perms::owner_read | fs::perms::owner_write);
    // The old file had mode 0600. The 0640 found afterwards shows that the mode comes from the
    // argument and not from the file replaced.
    ASSERT_EQ(replace_file(path, "new text", 8, 0640), 0);
    EXPECT_EQ(contents(path), "new text");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A link at the target's name is replaced itself; what it pointed to stays as it was.
    const std::string elsewhere = dir + "/elsewhere";
    write_text(elsewhere, "keep", fs::perms::owner_read | fs::perms::owner_write);
    const std::string link = dir + "/link";
    fs::create_symlink(elsewhere, link);
    ASSERT_EQ(replace_file(link, "mine", 4, 0600), 0);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(contents(link), "mine");
    EXPECT_EQ(contents(elsewhere), "keep");

    EXPECT_EQ(replace_file(dir + "/missing/target", "x", 1, 0600), ENOENT);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
    // The three are target, elsewhere and link. The failed call for missing/target must not have
    // created its folder either.
    EXPECT_EQ(entries, 3) << "no temporary file is left beside the targets";

    // Without replacing, an existing target is an error and keeps its text; the same source can
    // then still be moved to a free name.
    EXPECT_EQ(rename_no_replace(link.c_str(), path.c_str()), EEXIST);
    EXPECT_EQ(contents(path), "new text");
    EXPECT_EQ(rename_no_replace(link.c_str(), (dir + "/moved").c_str()), 0);
    EXPECT_EQ(contents(dir + "/moved"), "mine");
    EXPECT_EQ(rename_replacing((dir + "/moved").c_str(), path.c_str()), 0);
    EXPECT_EQ(contents(path), "mine");
    // The source went away with the rename before, so this one fails, and the target has to
    // survive the failure.
    EXPECT_EQ(rename_replacing((dir + "/moved").c_str(), path.c_str()), ENOENT);
    EXPECT_EQ(contents(path), "mine");
}

// QX_FFMPEG, when set, names the program or is an error: never a fall-back to the one on PATH.
TEST(PlatformFloor, TheFfmpegLookUpTakesWhatQxFfmpegNamesOrRefusesIt) {
    const std::string dir = qx_test::make_temp_dir("ffmpeg");
    const std::string program = dir + "/program";
    const std::string plain = dir + "/plain";
    write_text(program, "#!/bin/sh\n", fs::perms::owner_all);
    write_text(plain, "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_FALSE(fs::exists(fs::path(executable_path()).parent_path() / "ffmpeg"))
        << "an ffmpeg beside the test program would take precedence";

    struct case_st {
        const char* what;
        // No value means the variable is unset, which is kept apart from a variable set to an
        // empty text; both rows expect the plain name "ffmpeg".
        std::optional<std::string> named;
        std::string path;
        // False for a named program that cannot be run. Its path is still expected back in the
        // result, so a caller can say which one was refused.
        bool usable;
    } cases[] = {
        {"not set", std::nullopt, "ffmpeg", true},
        {"empty", std::string(), "ffmpeg", true},
        {"an executable file", program, program, true},
        {"a missing file", dir + "/missing", dir + "/missing", false},
        {"a file we may not execute", plain, plain, false},
        {"a folder", dir, dir, false},
    };
    for (const case_st& c : cases) {
        // Lives for one pass of the loop, so each row starts from the environment the test was
        // started with.
        const scoped_env_ct env("QX_FFMPEG", c.named ? c.named->c_str() : nullptr);
        const ffmpeg_program_st found = find_ffmpeg_program();
        EXPECT_EQ(found.path, c.path) << c.what;
        EXPECT_EQ(found.usable, c.usable) << c.what;
    }
}

TEST(PlatformFloor, AnonymousPagesComeZeroedAndWritable) {
    // One byte more than three pages of 4096, so the last byte, at offset 12288, lies in a fourth
    // page and shows that the size is rounded up.
    const std::size_t size = 3 * 4096 + 1;
    auto* pages = static_cast<unsigned char*>(map_anonymous_pages(size));
    ASSERT_NE(pages, nullptr);
    // The OR of the two bytes is 0 only if both are.
    EXPECT_EQ(pages[0] | pages[size - 1], 0);
    pages[size - 1] = 1;
    unmap_anonymous_pages(pages, size);
    // Null is accepted here, and a size of 0 gives null below, so a caller can release whatever it
    // was given without a check.
    unmap_anonymous_pages(nullptr, size);
    EXPECT_EQ(map_anonymous_pages(0), nullptr);
}

TEST(PlatformFloor, TheExportGuardTurnsEveryThrowIntoTheFailureResult) {
    errno = 0;
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    EXPECT_EQ(guarded(-1, []() -> int { throw std::bad_alloc(); }), -1);
    EXPECT_EQ(errno, ENOMEM);
    errno = 0;
    EXPECT_EQ(guarded(-2, []() -> int { throw std::runtime_error("inner"); }), -2);
    // An int is no std::exception, so this passes only if the guard catches every type.
    EXPECT_EQ(guarded(-3, []() -> int { throw 7; }), -3);
    // errno was cleared before the last two throws: unlike bad_alloc, they must leave it alone.
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(guarded(-1, [] { return 5; }), 5);
}

TEST(PlatformFloor, AWaitEndsAtTheFirstDescriptorThatBecameReadable) {
    wake_fd_ct first;
    wake_fd_ct second;
    ASSERT_TRUE(first.valid() && second.valid());
    // The signal comes before the wait, which would otherwise block, as it is given no time limit.
    // The result is the position in the list, here 1 for the second descriptor.
    second.signal();
    EXPECT_EQ(wait_readable({first.fd(), second.fd()}), 1);
    // Takes the second signal back, so that just the first descriptor is readable in the next
    // wait.
    second.drain();
    first.signal();
    EXPECT_EQ(wait_readable({first.fd(), second.fd()}), 0);
}

}  // namespace
