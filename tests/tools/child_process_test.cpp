/*
 * Runs small system programs (true, false, dd, sleep) through ChildProcess and checks what comes
 * back at each stage. A failed start returns false and explains itself in the error string, while
 * the end of a started child is read from the ChildExit that wait returns. The second argument of
 * start is true just in the tests that go on to call write_stdin.
 */
#include "redact/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qx_redact {
namespace {

TEST(RedactChildProcess, ExitCodesAndStartFailuresAreReported) {
    std::string error;
    ChildProcess ok;
    ASSERT_TRUE(ok.start({"true"}, false, &error)) << error;
    EXPECT_TRUE(ok.wait().ok());

    ChildProcess failing;
    ASSERT_TRUE(failing.start({"false"}, false, &error)) << error;
    const ChildExit e = failing.wait();
    EXPECT_FALSE(e.ok());
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.describe(), "exit code 1");

    ChildProcess missing;
    EXPECT_FALSE(missing.start({"./no-such-program"}, false, &error));
    EXPECT_NE(error.find("./no-such-program: cannot start"), std::string::npos) << error;
}

TEST(RedactChildProcess, ArgumentsReachTheChildUnchanged) {
    // Quotes, spaces and shell characters are plain text in an argument vector.
    const std::string tricky = "a \"b\" $(touch pwned) ; c";
    std::string error;
    ChildProcess child;
    ASSERT_TRUE(child.start({"dd", "of=" + tricky, "status=none"}, true, &error)) << error;
    ASSERT_TRUE(child.write_stdin("hello", 5));
    // dd copies until end of input, so this wait can return only if the child's stdin gets closed
    // on the way; the test never closes it.
    ASSERT_TRUE(child.wait().ok());
    std::ifstream in(tricky);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "hello");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(RedactChildProcess, ChildThatStopsReadingGivesAnErrorNotASignal) {
    std::string error;
    ChildProcess child;
    ASSERT_TRUE(child.start({"true"}, true, &error)) << error;
    std::string block(1 << 20, 'x');
    bool failed = false;
    // true exits without reading, so a write must fail once the reading end is gone. Under the
    // default action of SIGPIPE that write would kill the test process instead of returning false.
    for (int i = 0; i < 64 && !failed; ++i) failed = !child.write_stdin(block.data(), block.size());
    EXPECT_TRUE(failed);
    EXPECT_TRUE(child.wait().ok());
}

TEST(RedactChildProcess, StopRequestEndsTheChildPromptly) {
    std::string error;
    ChildProcess child;
    ASSERT_TRUE(child.start({"sleep", "30"}, false, &error)) << error;
    const auto start = std::chrono::steady_clock::now();
    int polls = 0;
    // The callback answers false three times and true on the fourth call, so wait has to keep
    // asking. The ten-second limit below is far under the child's thirty-second sleep, which shows
    // the child was ended and not waited out.
    const ChildExit e = child.wait([&] { return ++polls > 3; });
    EXPECT_TRUE(e.stopped);
    EXPECT_FALSE(e.ok());
    EXPECT_FALSE(child.running());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace qx_redact
