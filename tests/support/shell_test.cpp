// Error texts, message boxes, opening files, the open-file dialog and ending other processes.
// xdg-open and zenity are replaced by small scripts of the test that record their arguments.
#include <qx/support/errors.h>
#include <qx/support/message_box.h>
#include <qx/support/paths.h>
#include <qx/support/process.h>
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include "log_capture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A folder put first on PATH with one script of the given name that writes its arguments, one
// per line, to <name>.args and then runs `tail` (shell text of the test itself).
class FakeProgram : public ::testing::Test {
protected:
    // Fills m_args, so it must run before recorded() or ran(). The script writes to a .tmp name
    // and renames it at the end, so a reader that sees the .args file finds every argument in it,
    // never half a list.
    void install(const std::string& name, const std::string& tail) {
        const fs::path bin = fs::current_path() / "bin";
        fs::create_directories(bin);
        m_args = (fs::current_path() / (name + ".args")).string();
        const fs::path script = bin / name;
        // The unnamed stream closes at the end of this statement, so the script is complete before
        // it is made executable and run.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << m_args << ".tmp'\nmv '" << m_args
                              << ".tmp' '" << m_args << "'\n" << tail << "\n";
        fs::permissions(script, fs::perms::owner_all);
        // The old PATH stays behind the new folder because the script itself calls mv.
        setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
    }
    // The recorded arguments, waiting for a detached program for up to 10 s.
    std::string recorded() {
        // 400 rounds of 25 ms make the 10 s. The loop ends as soon as the file exists, so a quick
        // program costs almost nothing.
        for (int i = 0; i < 400 && !fs::exists(m_args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return qx_test::read_file(m_args);
    }
    bool ran() const { return fs::exists(m_args); }
    std::string m_args;
};

TEST(ErrorText, NamesTheCodeAndTheSystemsText) {
    EXPECT_STREQ(win_getErrorMsg(2), L"(2) No such file or directory");
    // Code 0 means "take errno", so errno is set right before the call.
    errno = EACCES;
    EXPECT_STREQ(win_getErrorMsg(0), L"(13) Permission denied");
    EXPECT_EQ(win_is2ndFuncState(), 0);
}

struct box_seen_st {
    std::string text, caption;
    uint32_t type = 0;
};

// The context is the box_seen_st given at registration. The 7 is there to be recognised: it has to
// come back as the result of win_showLastError().
int record_box(void* context, const char* text, const char* caption, uint32_t type) {
    auto* seen = static_cast<box_seen_st*>(context);
    *seen = {text, caption, type};
    return 7;
}

TEST(MessageBox, WritesOneErrorLineAndAsksTheHostsCallback) {
    qx_test::stdout_capture_ct err(2);
    EXPECT_EQ(QXL_MessageBoxA("Cannot open x.mp4", "ffplay", QX_MB_ICONERROR), QX_IDOK);
    box_seen_st seen;
    QXL_SetMessageBoxCallback(record_box, &seen);
    // The box text is made from errno, so no other call may come between this line and the next.
    errno = ENOENT;
    EXPECT_EQ(win_showLastError(), 7);
    // Unregistered while `seen` still exists, since the callback writes through its address. The
    // box after it gets the default answer again.
    QXL_SetMessageBoxCallback(nullptr, nullptr);
    EXPECT_EQ(QXL_MessageBoxW(nullptr, nullptr, 0), QX_IDOK);
    // The box answered by the callback writes its line too, and null text with null caption leaves
    // just ": ".
    EXPECT_EQ(err.finish(), "ffplay: Cannot open x.mp4\r\nLastError: (2) No such file or directory\r\n: \r\n");
    EXPECT_EQ(seen.text, "(2) No such file or directory");
    EXPECT_EQ(seen.caption, "LastError");
    EXPECT_EQ(seen.type, QX_MB_ICONERROR);
    const std::string log = qx_test::read_file(scq_ws_to_utf8(QXL_GetDefaultLogPath()));
    EXPECT_NE(log.find("ffplay: Cannot open x.mp4\r\nLastError: (2) No such file or directory\r\n"), std::string::npos);
}

TEST_F(FakeProgram, ExecuteOpensAnExistingFileThroughXdgOpen) {
    install("xdg-open", "");
    // The space, the semicolon and $(x) would split or change the name if a shell ever parsed it.
    // It has to arrive as one unchanged argument.
    const std::string file = (fs::current_path() / "clip notes;$(x).txt").string();
    std::ofstream(file) << "x";
    EXPECT_EQ(wsh_execute(nullptr, nullptr, 1, 0), 0);
    EXPECT_EQ(wsh_execute(L"missing.txt", nullptr, 1, 0), 0);
    EXPECT_EQ(wsh_execute(scq_utf8_to_ws(fs::current_path().c_str()), nullptr, 1, 0), 0);  // a folder
    EXPECT_FALSE(ran());
    EXPECT_EQ(wsh_execute(scq_utf8_to_ws(file.c_str()), nullptr, 1, 0), 1);
    EXPECT_EQ(recorded(), file + "\n");
}

TEST_F(FakeProgram, ExecuteWithoutXdgOpenFails) {
    // PATH is replaced, not extended, so an xdg-open installed on the machine is not found either.
    // The file does exist, which leaves the absent program as the one reason for the 0.
    setenv("PATH", (fs::current_path() / "empty").c_str(), 1);
    std::ofstream("f.txt") << "x";
    EXPECT_EQ(wsh_execute(scq_utf8_to_ws((fs::current_path() / "f.txt").c_str()), nullptr, 1, 0), 0);
}

TEST_F(FakeProgram, ShowLastLogFileOpensTheLastUserLog) {
    EXPECT_EQ(QXL_ShowLastLogFile(), 0xFFFFFFFFu);  // no user log yet
    install("xdg-open", "");
    QXL_SetUserLog(L"run1");
    // Null ends the user log, but its path is remembered: run1.log is still what gets opened.
    QXL_SetUserLog(nullptr);
    EXPECT_EQ(QXL_ShowLastLogFile(), 1u);
    EXPECT_EQ(recorded(), (fs::current_path() / "run1.log").string() + "\n");
    // A folder of that name makes opening the log fail. The result 0x10 keeps this apart from 1
    // for success and 0xFFFFFFFF for no log at all.
    fs::create_directory("dir.log");
    QXL_SetUserLog(L"dir.log");  // cannot be opened, but becomes the last path
    EXPECT_EQ(QXL_ShowLastLogFile(), 0x10u);
}

TEST_F(FakeProgram, OpenFileDialogPassesItsSettingsAndReturnsTheChoice) {
    const std::string chosen = (fs::current_path() / "chosen.txt").string();
    std::ofstream(chosen) << "x";
    // echo ends the path with a newline, which must be gone from the returned name.
    install("zenity", "echo '" + chosen + "'");
    // Labels and patterns alternate, each ended by a null character. The literal's own terminator
    // adds the second null that ends the list.
    const wchar_t filter[] = L"Text\0*.txt;*.log\0All\0*\0";
    const wchar_t* result = wsh_getOpenFileName(nullptr, L"start.txt", L"/media", filter, L"Pick", L"txt");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(scq_ws_to_utf8(result)), chosen);
    EXPECT_EQ(recorded(),
              "--file-selection\n--title=Pick\n--filename=/media/start.txt\n--file-filter=Text | *.txt *.log\n"
              "--file-filter=All | *\n");
}

TEST_F(FakeProgram, OpenFileDialogGivesNullWhenCancelledOrMissing) {
    // zenity exits with 1 when the user cancels. The null arguments show that each setting may be
    // left out.
    install("zenity", "exit 1");
    EXPECT_EQ(wsh_getOpenFileName(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    setenv("PATH", (fs::current_path() / "empty").c_str(), 1);
    EXPECT_EQ(wsh_getOpenFileName(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(SafeTerminate, EndsARunningProcessAndRefusesAnEndedOne) {
    qx::support::child_process_ct child;
    // Sleeps far longer than the 5 s waited below, so an end within that time comes from the
    // termination.
    ASSERT_EQ(child.start("sleep", {"sleep", "30"}), 0);
    // The handle is the pidfd number itself stored in a pointer; there is no object behind it.
    void* handle = reinterpret_cast<void*>(static_cast<intptr_t>(child.pidfd()));
    EXPECT_EQ(wsh_safeTerminateProcess(handle, 0), 1);
    ASSERT_TRUE(child.wait(5000));
    // An end by signal is reported as 128 plus its number, here 128 + 15 = 143.
    EXPECT_EQ(child.exitCode(), 128 + SIGTERM);
    // Cleared so that ESRCH can come from the next call alone. Getting ESRCH and not EBADF also
    // shows that the descriptor is still open after wait().
    errno = 0;
    EXPECT_EQ(wsh_safeTerminateProcess(handle, 0), 0);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(wsh_safeTerminateProcess(reinterpret_cast<void*>(intptr_t{-1}), 0), 0);
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
