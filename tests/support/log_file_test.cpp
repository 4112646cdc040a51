// QXL_Trace and the log files: write splitting, the default log file and user log naming.
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include "log_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

using qx_test::debug_capture_ct;
using qx_test::read_file;

namespace {

std::string default_log_path() { return scq_ws_to_utf8(QXL_GetDefaultLogPath()); }

// Each sink write is echoed to the debug channel as one text with these flags, so the capture
// shows how a line was split into writes.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override { ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_TO_DEBUGGER | QX_LOG_INFO); }
    // The user log and the flags are process-wide, so either would carry over into the next test.
    void TearDown() override {
        QXL_SetUserLog(nullptr);
        ConsoleLog_Init2(0);
    }
    // Runs fn with standard output diverted and returns one element per sink write. The pipe is
    // not read until fn has returned, so fn must print less than the pipe holds.
    std::vector<std::string> writes_of(const std::function<void()>& fn) {
        qx_test::stdout_capture_ct quiet;
        debug_capture_ct debug;
        fn();
        return debug.texts();
    }
};

TEST_F(LogFile, DefaultLogFileIsPrivateAndNamedAfterTheExecutable) {
    const char* state = std::getenv("XDG_STATE_HOME");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(default_log_path(), std::string(state) + "/QX-Orvanix/varnel_log_tests.log");
    struct stat file, folder;
    ASSERT_EQ(stat(default_log_path().c_str(), &file), 0);
    ASSERT_EQ(stat((std::string(state) + "/QX-Orvanix").c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    QXL_TraceA(nullptr, 0, "default %d\r\n", 1);
    // The log is still open here, so the line must have reached the file by the time QXL_TraceA
    // returns.
    EXPECT_NE(read_file(default_log_path()).find("default 1\r\n"), std::string::npos);
}

TEST_F(LogFile, FormatWithoutConversionIsWrittenUnformattedAndReturned) {
    const char* format = "100%%";
    const char* written = nullptr;
    // Formatting would turn 100%% into 100%; both signs stay because the text holds no conversion.
    // The pointer returned is the caller's own.
    EXPECT_EQ(writes_of([&] { written = QXL_TraceA(nullptr, 0, format); }), std::vector<std::string>{"100%%"});
    EXPECT_EQ(written, format);
    const wchar_t* wideFormat = L"50%";
    EXPECT_EQ(QXL_TraceW(nullptr, 0, wideFormat), wideFormat);
    // A null format is handed back as null, even with a file name and line given.
    EXPECT_EQ(QXL_TraceA("x.cpp", 1, nullptr), nullptr);
}

TEST_F(LogFile, LeadingTextArgumentIsJoinedWithTheTailOrWrittenOnItsOwnWhenLong) {
    // The %d inside the argument shows that leading text is copied and not read as a format.
    const char* shortText = "s%d";
    const std::string text1020(1020, 'a'), text1021(1021, 'b');
    const char* result = nullptr;

    // The file and line prefix is a write of its own, and the result leaves it out.
    EXPECT_EQ(writes_of([&] { result = QXL_TraceA("x.cpp", 42, "%s tail %d\r\n", shortText, 7); }),
              (std::vector<std::string>{"x.cpp(42): ", "s%d tail 7\r\n"}));
    EXPECT_STREQ(result, "s%d tail 7\r\n");

    // 1020 characters still share the slot: the tail is cut at 1023 in all.
    EXPECT_EQ(writes_of([&] { result = QXL_TraceA(nullptr, 0, "%s tail %d\r\n", text1020.c_str(), 7); }),
              (std::vector<std::string>{text1020 + " ta"}));

    // One character more than the case above and the text no longer shares a slot: it is written
    // whole, followed by the tail as a separate write. The result then points at the caller's
    // text, so it lives only as long as that does.
    EXPECT_EQ(writes_of([&] { result = QXL_TraceA("x.cpp", 42, "%s tail %d\r\n", text1021.c_str(), 7); }),
              (std::vector<std::string>{"x.cpp(42): ", text1021, " tail 7\r\n"}));
    EXPECT_EQ(result, text1021.c_str());

    // With no tail after %s there is a single write, and 5000 characters pass uncut.
    const std::string text5000(5000, 'c');
    EXPECT_EQ(writes_of([&] { result = QXL_TraceA(nullptr, 0, "%s", text5000.c_str()); }),
              (std::vector<std::string>{text5000}));
    EXPECT_EQ(result, text5000.c_str());
}

TEST_F(LogFile, WideFormsFollowTheSameRules) {
    // Each U+D55C becomes the three bytes ED 95 9C, so the second write is 3063 bytes long and
    // still complete.
    const std::wstring long1021(1021, L'\uD55C');
    const wchar_t* result = nullptr;
    const auto writes = writes_of([&] { result = QXL_TraceW("w.cpp", 3, L"%ls|%d\r\n", long1021.c_str(), 9); });
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], "w.cpp(3): ");
    std::string hangul1021;
    for (int i = 0; i < 1021; ++i) hangul1021 += "\xED\x95\x9C";
    EXPECT_EQ(writes[1], hangul1021);
    EXPECT_EQ(writes[2], "|9\r\n");
    EXPECT_EQ(result, long1021.c_str());
    // Short leading text is joined with the tail, and the later %ls is formatted as usual.
    EXPECT_EQ(writes_of([&] { QXL_TraceW(nullptr, 0, L"%ls and %ls\r\n", L"\U0001F600", L"x"); }),
              (std::vector<std::string>{"\xF0\x9F\x98\x80 and x\r\n"}));
}

TEST_F(LogFile, NullArgumentListWritesTheFormatUnformatted) {
    // Without arguments there is nothing for %d to take, so the format goes out as plain text.
    EXPECT_EQ(writes_of([&] { QXL_VTraceA(nullptr, 0, "%d items\r\n", nullptr); }),
              (std::vector<std::string>{"%d items\r\n"}));
}

// One naming case: `given` goes to QXL_SetUserLog, `opened` is the file expected in the working
// folder, and `name` becomes part of the test's name.
struct user_log_case_st {
    const char* name;
    const wchar_t* given;
    const char* opened;
};

// GoogleTest finds this by its name and prints the case readably instead of dumping its bytes.
void PrintTo(const user_log_case_st& c, std::ostream* os) { *os << c.name; }


class UserLogName : public LogFile, public ::testing::WithParamInterface<user_log_case_st> {};

TEST_P(UserLogName, GetsALogExtensionUnlessItHasOne) {
    const auto& c = GetParam();
    QXL_SetUserLog(c.given);
    QXL_TraceA(nullptr, 0, "into user log\r\n");
    EXPECT_EQ(read_file(c.opened), "into user log\r\n");
    QXL_SetUserLog(nullptr);
    QXL_TraceA(nullptr, 0, "after close\r\n");
    // The file is unchanged after the close, so the last line went elsewhere; the default log is
    // checked for it below.
    EXPECT_EQ(read_file(c.opened), "into user log\r\n");
    const std::string log = read_file(default_log_path());
    const std::string open = std::string("OpenUserLog(\"") + c.opened + "\")\r\n";
    const std::size_t at = log.find(open);
    ASSERT_NE(at, std::string::npos) << log;
    // Compares everything from the open line to the end of the default log. A line that was also
    // written there while the user log was open would make this fail.
    EXPECT_EQ(log.substr(at + open.size()), "CloseUserLog()\r\nafter close\r\n");
}

// The extension is matched without regard to case, so Run1.LOG stays. Another ending is kept and
// extended: run.txt becomes run.txt.log.
const user_log_case_st kUserLogCases[] = {
    {"PlainName", L"run1", "run1.log"},
    {"UpperCaseExtension", L"Run1.LOG", "Run1.LOG"},
    {"ThreeCharacters", L"a.b", "a.b.log"},
    {"OtherExtension", L"run.txt", "run.txt.log"},
};

INSTANTIATE_TEST_SUITE_P(Names, UserLogName, ::testing::ValuesIn(kUserLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFile, UserLogThatCannotBeOpenedLeavesLinesInTheDefaultLog) {
    QXL_SetUserLog(L"missing/dir/run");
    QXL_TraceA(nullptr, 0, "still default\r\n");
    // With .log added the name has 304 characters, more than the 255 bytes Linux file systems
    // commonly allow, hence error 36 below.
    const std::wstring tooLong(300, L'n');
    QXL_SetUserLog(tooLong.c_str());
    const std::string log = read_file(default_log_path());
    EXPECT_NE(log.find("OpenUserLog(\"missing/dir/run.log\")\r\nError(2): No such file or directory\r\n"
                       "still default\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Error(36): File name too long\r\n"), std::string::npos) << log;
}

TEST_F(LogFile, ReopeningTruncatesTheUserLog) {
    QXL_SetUserLog(L"again");
    QXL_TraceA(nullptr, 0, "first run\r\n");
    // Names the same file as the call before, since "again" became again.log. Opening it a second
    // time empties it, so only the second line remains.
    QXL_SetUserLog(L"again.log");
    QXL_TraceA(nullptr, 0, "second\r\n");
    EXPECT_EQ(read_file("again.log"), "second\r\n");
}

}  // namespace
