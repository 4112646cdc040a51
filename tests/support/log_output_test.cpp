// The Log family: level filtering, its two outputs, call-stack guards and the console.
#include <qx/support/trace.h>

#include "log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using qx_test::debug_capture_ct;
using qx_test::stdout_capture_ct;

namespace {

// Flags and the console attachment belong to the process, so each test has to give both back.
class LogOutput : public ::testing::Test {
protected:
    void TearDown() override {
        ConsoleLog_Init2(0);
        ConsoleLog_Free();
    }
};

// One filter case: `flags` configures the log, `level` is passed to each call, and the two
// booleans say which channels must receive the text.
struct filter_case_st {
    const char* name;
    std::uint32_t flags;
    std::uint32_t level;
    bool toStdout;
    bool toDebugger;
};

void PrintTo(const filter_case_st& c, std::ostream* os) { *os << c.name; }


class LogFilter : public LogOutput, public ::testing::WithParamInterface<filter_case_st> {};

TEST_P(LogFilter, LogAndLogNLReachTheChannelsTheFlagsSelect) {
    const filter_case_st& c = GetParam();
    // Must come before the capture: attaching the console prints a banner on standard output,
    // which would otherwise end up in `out`.
    ASSERT_EQ(ConsoleLog_Init2(c.flags), 1);
    debug_capture_ct debug;
    stdout_capture_ct out;
    QX_DBG::Log(c.level, "x=%d\r\n", 5);
    // LogNL does not format: %d stays as written and only the line end is added.
    QX_DBG::LogNL(c.level, "plain %d");
    QX_DBG::Log(c.level, L"wide %ls=%d\r\n", L"\uD55C", 6);
    QX_DBG::LogNL(c.level, L"wide plain");
    const std::string expected = "x=5\r\nplain %d\r\nwide \xED\x95\x9C=6\r\nwide plain\r\n";
    EXPECT_EQ(out.finish(), c.toStdout ? expected : "");
    EXPECT_EQ(debug.joined(), c.toDebugger ? expected : "");
}

// A level passes when it shares at least one bit with the flags: 0x100 | QX_LOG_ERROR passes with
// only 0x100 on, while 0x100 alone fails against QX_LOG_INFO. A passing level still needs an
// output flag, as the last case shows.
const filter_case_st kFilterCases[] = {
    {"CallstackOffWithErrorOn", QX_LOG_TO_STDOUT | QX_LOG_ERROR, QX_LOG_CALLSTACK, false, false},
    {"CallstackToStdoutOnly", QX_LOG_TO_STDOUT | QX_LOG_CALLSTACK, QX_LOG_CALLSTACK, true, false},
    {"CallstackToBoth", QX_LOG_TO_STDOUT | QX_LOG_TO_DEBUGGER | QX_LOG_CALLSTACK, QX_LOG_CALLSTACK, true, true},
    {"InfoToDebuggerOnly", QX_LOG_TO_DEBUGGER | QX_LOG_INFO, QX_LOG_INFO, false, true},
    {"LevelWithOneOfItsBitsOn", QX_LOG_TO_STDOUT | 0x100, 0x100 | QX_LOG_ERROR, true, false},
    {"OwnLevelBitOff", QX_LOG_TO_STDOUT | QX_LOG_TO_DEBUGGER | QX_LOG_INFO, 0x100, false, false},
    {"LevelOnButNoOutput", QX_LOG_ERROR, QX_LOG_ERROR, false, false},
};

INSTANTIATE_TEST_SUITE_P(Flags, LogFilter, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogOutput, LogNLOfANullTextGivesAnEmptyLineOnBothChannels) {
    ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_TO_DEBUGGER | QX_LOG_ERROR);
    debug_capture_ct debug;
    stdout_capture_ct out;
    // The casts pick the narrow and the wide overload; both treat null as empty text.
    QX_DBG::LogNL(QX_LOG_ERROR, static_cast<const char*>(nullptr));
    QX_DBG::LogNL(QX_LOG_ERROR, static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(out.finish(), "\r\n\r\n");
    EXPECT_EQ(debug.joined(), "\r\n\r\n");
}

TEST_F(LogOutput, TraceIgnoresTheFlagsAndCutsLongTextsTo1023Characters) {
    debug_capture_ct debug;
    const std::string longText(5000, 'q');
    // The formatted text would have 5001 characters; the cut at 1023 also drops the closing bar.
    QX_DBG::Trace("%s|", longText.c_str());
    QX_DBG_TraceA("%d%%", 7);
    QX_DBG_TraceW(L"%ls", L"\U0001F600");
    const auto texts = debug.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::string(1023, 'q'));
    // Unlike LogNL these calls format, so %% comes out as one sign.
    EXPECT_EQ(texts[1], "7%");
    EXPECT_EQ(texts[2], "\xF0\x9F\x98\x80");
}

TEST_F(LogOutput, NestedGuardsPrintTheirDepthAndAnEmptyLineBeforeTheOutermost) {
    ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_TO_DEBUGGER | QX_LOG_CALLSTACK);
    debug_capture_ct debug;
    stdout_capture_ct out;
    {
        log_callStack_ct a("A");
        log_callStack_ct b("A", "B");
        { log_callStack_ct c("A", "B", "C"); }
        // The guard for A.B.C has ended, so this one takes over depth 2. Its parts are joined with
        // dots, and %d is not read as a format.
        log_callStack_ct w(L"W", L"\uD55C", L"x%d");
    }
    { log_callStack_ct again(L"100%d"); }
    const std::string expected =
        "\r\nCS[00] A\r\nCS[01] A.B\r\nCS[02] A.B.C\r\nCS[02] W.\xED\x95\x9C.x%d\r\n"
        "\r\nCS[00] 100%d\r\n";
    EXPECT_EQ(out.finish(), expected);
    EXPECT_EQ(debug.joined(), expected);
}

TEST_F(LogOutput, GuardsCountEvenWhenTheirLevelIsOff) {
    ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_ERROR);
    // Prints nothing, as the call-stack level is off, but still raises the depth. The inner guard
    // is therefore at 01 and has no empty line before it.
    log_callStack_ct silent("Outer");
    ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_CALLSTACK);
    stdout_capture_ct out;
    { log_callStack_ct inner("Inner"); }
    EXPECT_EQ(out.finish(), "CS[01] Inner\r\n");
}

TEST_F(LogOutput, ConsoleAttachesOnceAndPrintsItsBannerOnce) {
    // Without an output flag the call succeeds but attaches nothing.
    EXPECT_EQ(ConsoleLog_Init2(0), 1);
    EXPECT_EQ(ConsoleLog_IsWorking(), 0);
    // Set up before the console is attached, so that the banner is caught. The second Init2 below
    // must add nothing to it.
    stdout_capture_ct out;
    EXPECT_EQ(ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_INFO), 1);
    EXPECT_EQ(ConsoleLog_IsWorking(), 1);  // standard output was already open
    EXPECT_EQ(ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_INFO), 1);
    EXPECT_EQ(out.finish(), ", stdout, std::cout, std::wcout");
    ConsoleLog_Free();
    EXPECT_EQ(ConsoleLog_IsWorking(), 0);
    EXPECT_EQ(ConsoleLog_GetFlags(), QX_LOG_TO_STDOUT | QX_LOG_INFO);  // detaching keeps the flags
}

TEST_F(LogOutput, ConsoleWithoutAnyStandardOutputOrTerminalFails) {
    // Run in a child: it closes its standard output and leaves its session's terminal.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A new session has no controlling terminal; otherwise the console could fall back on the
        // one the tests were started from.
        setsid();
        close(STDOUT_FILENO);
        const int result = ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_ERROR);
        // _exit() keeps the child from running the parent's exit handlers or flushing stdio text
        // copied by the fork. The flags must survive even though attaching failed.
        _exit(result == 0 && ConsoleLog_IsWorking() == 0 && ConsoleLog_GetFlags() != 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(LogOutput, ConsoleOpensTheControllingTerminalWhenStandardOutputIsClosed) {
    // The child gets a pseudo-terminal as its controlling terminal and no standard output.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // ptsname() may return a static buffer, so the name is copied.
    const std::string slaveName = ptsname(master);
    const int keepOpen = open(slaveName.c_str(), O_RDWR | O_NOCTTY);  // the master reads until we are done
    ASSERT_GE(keepOpen, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();
        // Works only after setsid(): a session leader without a terminal acquires the first one it
        // opens without O_NOCTTY.
        const int slave = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
        // Closed after the open above, so that the slave cannot land on descriptor 1 and pass for
        // standard output.
        close(STDOUT_FILENO);
        // Rejects a failed open (-1); 0 is possible when the tests run with standard input closed.
        bool ok = slave > STDOUT_FILENO || slave == 0;
        // State 2 means the console opened the terminal itself, whereas 1 stands for a standard
        // output that was already there.
        ok = ok && ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_ERROR) == 1 && ConsoleLog_IsWorking() == 2;
        QX_DBG::Log(QX_LOG_ERROR, "on the terminal\r\n");
        ConsoleLog_Free();
        ok = ok && ConsoleLog_IsWorking() == 0;
        QX_DBG::Log(QX_LOG_ERROR, "after the free\r\n");  // descriptor 1 now holds /dev/null
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);  // its few lines fit in the terminal's buffer
    // keepOpen still holds the slave side, so a blocking read would wait forever once the buffer
    // is drained; now it fails and ends the loop.
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string seen;
    char buffer[256];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<std::size_t>(n));
    // Closed only after the drain: on Linux the master's read can fail with EIO once no slave is
    // open.
    close(keepOpen);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(seen.find("on the terminal"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("after the free"), std::string::npos) << seen;
}

}  // namespace
