// Child processes: argument vectors, descriptors, exit status and ending a child.
#include <qx/support/process.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

using qx::support::child_options_st;
using qx::support::child_process_ct;

namespace {

// A pipe whose ends are closed when it goes.
struct pipe_st {
    // -1 marks an end that is closed.
    int fd[2] = {-1, -1};
    // Close-on-exec keeps spare copies of the ends out of the children; a child holding the write
    // end of its own input would never see that input end.
    pipe_st() { EXPECT_EQ(pipe2(fd, O_CLOEXEC), 0); }
    ~pipe_st() { close_both(); }
    void close_end(int i) {
        if (fd[i] >= 0) close(fd[i]);
        // Forgetting the number makes a second close harmless; by then it could belong to another
        // open file.
        fd[i] = -1;
    }
    void close_both() { close_end(0), close_end(1); }
    // Reads until the end of the pipe, which comes once every copy of the write end is closed.
    // Call close_end(1) first, or this waits forever.
    std::string read_all() {
        std::string out;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }
};

// Runs a program to its end and returns its standard output.
std::string output_of(child_process_ct& child, const std::string& program, const std::vector<std::string>& args,
                      child_options_st options = {}) {
    pipe_st out;
    options.stdoutFd = out.fd[1];
    EXPECT_EQ(child.start(program, args, options), 0);
    out.close_end(1);
    // Reads before waiting: a child that writes more than the pipe can hold blocks until someone
    // reads, so waiting first could use up the 10 seconds.
    std::string text = out.read_all();
    EXPECT_TRUE(child.wait(10000));
    return text;
}

TEST(ChildProcess, ArgumentsArePassedAsTheyAreWithoutAShell) {
    child_process_ct child;
    // A shell would expand $HOME and * and run "true" as a second command; echo just joins its
    // four arguments with blanks.
    EXPECT_EQ(output_of(child, "echo", {"echo", "a b", "$HOME", "*", "; true"}), "a b $HOME * ; true\n");
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(ChildProcess, GetsOnlyItsStandardDescriptors) {
    const int leaked = open("/dev/null", O_RDONLY);  // not close-on-exec: the spawn must close it anyway
    // Has to be a number above the three standard ones, or the child would have it open anyway and
    // the test would show nothing.
    ASSERT_GE(leaked, 3);
    child_process_ct child;
    const std::string fds = output_of(child, "ls", {"ls", "/proc/self/fd"});
    close(leaked);
    // ls itself holds one more descriptor for the folder it reads.
    EXPECT_EQ(fds, "0\n1\n2\n3\n");
}

TEST(ChildProcess, StandardInputAndWorkingFolderAreTheOnesGiven) {
    pipe_st in;
    child_process_ct cat;
    child_options_st options;
    options.stdinFd = in.fd[0];
    pipe_st out;
    options.stdoutFd = out.fd[1];
    ASSERT_EQ(cat.start("cat", {"cat"}, options), 0);
    in.close_end(0);
    out.close_end(1);
    ASSERT_EQ(write(in.fd[1], "hello", 5), 5);
    // cat ends when its input does, so the write end has to be closed before its output is read to
    // the end.
    in.close_end(1);
    EXPECT_EQ(out.read_all(), "hello");
    EXPECT_TRUE(cat.wait(10000));

    child_process_ct pwd;
    child_options_st inTmp;
    inTmp.workingDir = "/";
    EXPECT_EQ(output_of(pwd, "pwd", {"pwd"}, inTmp), "/\n");
}

TEST(ChildProcess, ReportsExitCodesAndMissingPrograms) {
    child_process_ct failing;
    ASSERT_EQ(failing.start("false", {}), 0);
    ASSERT_TRUE(failing.wait(10000));
    EXPECT_EQ(failing.exitCode(), 1);
    child_process_ct killed;
    ASSERT_EQ(killed.start("sh", {"sh", "-c", "kill -9 $$"}), 0);
    ASSERT_TRUE(killed.wait(10000));
    // A child ended by a signal reports 128 plus the signal number, 128 + 9 = 137 here.
    EXPECT_EQ(killed.exitCode(), 128 + SIGKILL);
    EXPECT_EQ(killed.start("sh", {"sh", "-c", "exit 4"}), 0);  // a reaped object starts again
    ASSERT_TRUE(killed.wait(10000));
    EXPECT_EQ(killed.exitCode(), 4);
    child_process_ct missing;
    // A program that cannot be found is reported by start itself, as an errno value. No child
    // exists then, so the exit code stays -1 and a wait of 0 ms succeeds at once.
    EXPECT_EQ(missing.start("qx-no-such-program", {}), ENOENT);
    EXPECT_EQ(missing.exitCode(), -1);
    EXPECT_TRUE(missing.wait(0));
}

TEST(ChildProcess, EndUsesSigtermThenSigkillAndRecordsTheGivenCode) {
    child_process_ct polite;
    ASSERT_EQ(polite.start("sleep", {"sleep", "30"}), 0);
    // A second start is refused while the first child runs, and it must not disturb that child.
    EXPECT_EQ(polite.start("sleep", {"sleep", "1"}), EBUSY);
    EXPECT_TRUE(polite.isRunning());
    EXPECT_TRUE(polite.end(77, 5000));
    // The code given to end replaces the 128 + 15 = 143 that SIGTERM would otherwise leave.
    EXPECT_EQ(polite.exitCode(), 77);
    EXPECT_FALSE(polite.isRunning());

    child_process_ct stubborn;  // ignores SIGTERM, so only SIGKILL ends it
    pipe_st ready;
    child_options_st options;
    options.stdoutFd = ready.fd[1];
    // The loop uses shell built-ins only, so there is a single process to end. "ready" is printed
    // after the trap is set; a SIGTERM sent earlier would end the shell and SIGKILL would never be
    // needed.
    ASSERT_EQ(stubborn.start("sh", {"sh", "-c", "trap '' TERM; echo ready; while :; do :; done"}, options), 0);
    ready.close_end(1);
    char line[6];
    ASSERT_EQ(read(ready.fd[0], line, sizeof line), 6);  // the trap is set
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(stubborn.end(5, 300));
    // The full 300 ms given to end have to pass before SIGKILL is used.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(stubborn.exitCode(), 5);
}

TEST(ChildProcess, DestructorEndsAndReapsARunningChild) {
    pid_t pid;
    {
        child_process_ct child;
        ASSERT_EQ(child.start("sleep", {"sleep", "30"}), 0);
        pid = child.pid();
        EXPECT_GE(child.pidfd(), 0);
    }
    // Signal 0 sends nothing and only checks that the process exists. A child that ended but was
    // not reaped would still be found, so ESRCH proves both steps.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(SpawnDetached, StartsAProgramNobodyWaitsFor) {
    const auto dir = std::filesystem::current_path();
    EXPECT_EQ(qx::support::spawn_detached("touch", {"touch", "made-by-child"}, dir.string()), 0);
    // There is no child object to wait on, so this polls for the file for up to 200 x 25 ms = 5
    // seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(dir / "made-by-child"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(std::filesystem::exists(dir / "made-by-child"));
    EXPECT_EQ(qx::support::spawn_detached("qx-no-such-program", {}), ENOENT);
    // A missing working folder is reported to the caller just like a missing program.
    EXPECT_EQ(qx::support::spawn_detached("touch", {"touch", "x"}, "/no/such/folder"), ENOENT);
}

}  // namespace
