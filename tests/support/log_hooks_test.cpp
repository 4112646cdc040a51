// What Varnel's load and unload hooks do, seen from a host process started with a chosen state
// folder: the locale, the default log file and its folder, and the user log closed at unload.
#include <qx/support/process.h>

#include "log_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the probe with XDG_STATE_HOME set to `state`; returns its two output lines (log path, locale).
std::string run_probe(const std::string& state, const char* argument = nullptr) {
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    qx::support::child_process_ct probe;
    qx::support::child_options_st options;
    options.stdoutFd = fds[1];
    std::vector<std::string> args = {"varnel_log_probe"};
    if (argument) args.push_back(argument);
    EXPECT_EQ(probe.start(QX_LOG_PROBE, args, options), 0);
    close(fds[1]);
    std::string out;
    char buffer[1024];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    EXPECT_TRUE(probe.wait(10000));
    EXPECT_EQ(probe.exitCode(), 0);
    return out;
}

TEST(LoadHooks, MakeThePrivateDefaultLogAndAUtf8Locale) {
    const std::string state = (fs::current_path() / "state").string();
    const std::string log = state + "/QX-Orvanix/varnel_log_probe.log";
    const std::string out = run_probe(state);
    EXPECT_EQ(out.substr(0, out.find('\n')), log);
    EXPECT_NE(out.find("UTF-8"), std::string::npos) << out;  // the test runs with no locale of its own
    struct stat folder, file;
    ASSERT_EQ(stat((state + "/QX-Orvanix").c_str(), &folder), 0);
    ASSERT_EQ(stat(log.c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(qx_test::read_file(log), "probe started\r\n");
    run_probe(state);  // a new run truncates the file
    EXPECT_EQ(qx_test::read_file(log), "probe started\r\n");
}

TEST(LoadHooks, NeverFollowASymbolicLinkToTheLogFolderOrFile) {
    const fs::path elsewhere = fs::current_path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories("linked-folder");
    fs::create_directory_symlink(elsewhere, "linked-folder/QX-Orvanix");
    EXPECT_EQ(run_probe((fs::current_path() / "linked-folder").string()).substr(0, 1), "\n");  // no log
    fs::create_directories("linked-file/QX-Orvanix");
    fs::create_symlink(elsewhere / "victim", "linked-file/QX-Orvanix/varnel_log_probe.log");
    EXPECT_EQ(run_probe((fs::current_path() / "linked-file").string()).substr(0, 1), "\n");
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(LoadHooks, AStateFolderThatCannotBeMadeLeavesNoLogAndNoFailure) {
    std::ofstream("plain-file") << "x";
    EXPECT_EQ(run_probe((fs::current_path() / "plain-file" / "state").string()).substr(0, 1), "\n");
}

TEST(LoadHooks, DebugChannelGoesWhereQxDebugOutputSays) {
    const std::string state = (fs::current_path() / "state").string();
    setenv("QX_DEBUG_OUTPUT", "debug.txt", 1);
    // Each run: the event source that the load registered, then the probe's own line.
    const std::string run = "m_wszLogName=\"varnel_log_probe\"\r\nprobe trace 1\r\n";
    run_probe(state);
    run_probe(state);  // appended, not truncated
    EXPECT_EQ(qx_test::read_file("debug.txt"), run + run);
    setenv("QX_DEBUG_OUTPUT", "stderr", 1);
    qx_test::stdout_capture_ct err(2);
    run_probe(state);
    EXPECT_EQ(err.finish(), run);
    unsetenv("QX_DEBUG_OUTPUT");
    qx_test::stdout_capture_ct quiet(2);
    run_probe(state);
    EXPECT_EQ(quiet.finish(), "");
}

TEST(UnloadHook, ClosesAnOpenUserLogAndSaysSoInTheDefaultLog) {
    const std::string state = (fs::current_path() / "state").string();
    run_probe(state, "user");
    EXPECT_EQ(qx_test::read_file("probe-user.log"), "in the user log\r\n");
    EXPECT_EQ(qx_test::read_file(state + "/QX-Orvanix/varnel_log_probe.log"),
              "probe started\r\nOpenUserLog(\"probe-user.log\")\r\nCloseUserLog()\r\n");
}

}  // namespace
