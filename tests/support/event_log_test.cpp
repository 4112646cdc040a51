// The event log as the system log receives it: a private datagram socket stands in for /dev/log
// (QX_SYSLOG_SOCKET), and a probe host reports between the libraries' load and unload reports.
#include <qx/support/event_log.h>
#include <qx/support/message_box.h>
#include <qx/support/process.h>

#include "log_capture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A datagram socket bound in the test's folder, as a system log daemon would listen.
class log_socket_ct {
public:
    // The address is zeroed and at most one byte less than sun_path is copied, so the path stays
    // terminated. SOCK_CLOEXEC keeps the probe from inheriting the receiving end.
    explicit log_socket_ct(const std::string& path) : m_path(path) {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    // Closing a Unix socket leaves its name in the file system, and a later bind to that name
    // would fail. Two tests use the same log.sock, so the name has to go.
    ~log_socket_ct() {
        close(m_fd);
        unlink(m_path.c_str());
    }
    // Every datagram received so far.
    std::vector<std::string> received() const {
        // Each datagram becomes one string. MSG_DONTWAIT makes recv fail once the queue is empty,
        // which ends the loop instead of blocking; call this after the probe has ended to get its
        // complete output.
        std::vector<std::string> lines;
        char buffer[4096];
        ssize_t n;
        while ((n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0) lines.emplace_back(buffer, static_cast<std::size_t>(n));
        return lines;
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// Runs the probe with the system log at `socket`; returns its process id.
pid_t run_probe(const std::string& socket) {
    // Set before the start so that the probe inherits it, and removed again below so that later
    // tests do not see it.
    setenv("QX_SYSLOG_SOCKET", socket.c_str(), 1);
    qx::support::child_process_ct probe;
    qx::support::child_options_st options;
    // The probe prints its elevation result to stdout; that output is not needed here.
    options.stdoutFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(probe.start(QX_EVENT_PROBE, {"varnel_event_probe"}, options), 0);
    close(options.stdoutFd);
    // Waiting for the exit matters for the callers: the unload reports are sent while the probe
    // ends, so only then is the log complete.
    EXPECT_TRUE(probe.wait(10000));
    EXPECT_EQ(probe.exitCode(), 0);
    unsetenv("QX_SYSLOG_SOCKET");
    return probe.pid();
}

// The probe runs as the same user as the test, so the text expected from it can be worked out in
// this process.
std::string administrator_line() {
    return geteuid() == 0 ? "You are running as Administrator." : "You are not running as Administrator.";
}

TEST(EventLog, ReportsReachTheSystemLogWithTheirPriorityBetweenLoadAndUnload) {
    const std::string path = (fs::current_path() / "log.sock").string();
    log_socket_ct log(path);
    const pid_t pid = run_probe(path);
    // Equal real and effective users are tested first, so a plain root login counts as default
    // user. The elevated text needs an effective root that differs from the real user.
    const std::string how = getuid() == geteuid() ? "Process is running as default user or UAC is disabled."
                            : geteuid() == 0      ? "Process has been successfully elevated, and the token is not filtered."
                                                  : "Process is running with limited privileges corresponding to a filtered token.";
    // The numbers are syslog priorities, facility * 8 + severity with facility 1 (user): 14 is
    // info, 11 error and 12 warning. Three of the probe's calls must leave no entry: the unknown
    // type 3, the text meant only for the log file, and the null text. The wide error arrives as
    // UTF-8 and without its trailing line break. Unload reports come in the reverse order of the
    // load reports.
    const std::vector<std::pair<int, std::string>> expected = {
        {14, "Varnel.DLL_PROCESS_ATTACH"}, {14, "Tessaly.DLL_PROCESS_ATTACH"},
        {14, "information only"},          {14, "information and log file"},
        {11, "wide error \xc3\xbc"},       {12, "wide warning"},
        {14, how},                         {14, administrator_line()},
        {14, "Tessaly.DLL_PROCESS_DETACH"}, {14, "Varnel.DLL_PROCESS_DETACH"},
    };
    // The day is padded with a blank, as in "Jan  5", hence [ \d]\d. The groups are priority,
    // process id and text.
    const std::regex line(R"(<(\d+)>[A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d varnel_event_probe\[(\d+)\]: (.*))");
    const std::vector<std::string> received = log.received();
    // The loop indexes `expected` by the received position, so a different count has to end the
    // test here.
    ASSERT_EQ(received.size(), expected.size());
    for (std::size_t i = 0; i < received.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(received[i], m, line)) << received[i];
        EXPECT_EQ(std::stoi(m[1]), expected[i].first) << received[i];
        EXPECT_EQ(std::stoi(m[2]), pid);
        EXPECT_EQ(m[3], expected[i].second);
    }
}

TEST(EventLog, TheLogFilesGetBit3TextsAndTheElevationReportWithOrWithoutASystemLog) {
    const std::string state = getenv("XDG_STATE_HOME");
    const std::string logFile = state + "/QX-Orvanix/varnel_event_probe.log";
    // Only texts sent with QXL_EVENT_TO_LOG_FILES appear, in call order and with CRLF ends;
    // "information only" and the wide error are absent.
    const std::string expected = "information and log file\r\nlog file only\r\nwide warning\r\n";
    log_socket_ct log((fs::current_path() / "log.sock").string());
    run_probe((fs::current_path() / "log.sock").string());
    const std::string withLog = qx_test::read_file(logFile);
    // Only the start is compared, because the elevation report follows in the same file.
    EXPECT_EQ(withLog.substr(0, expected.size()), expected);
    EXPECT_NE(withLog.find(administrator_line() + "\r\n\r\n"), std::string::npos) << withLog;
    run_probe((fs::current_path() / "no-daemon.sock").string());  // nobody listens: events are lost, files are not
    // Equality with the first run also shows that a run starts its log file afresh: appended
    // output would make it longer.
    EXPECT_EQ(qx_test::read_file(logFile), withLog);
}

// Written by capture_box, which is registered with a null context pointer and therefore reports
// through globals.
int g_boxes = 0;
std::string g_box;

// Answers as if OK had been pressed, so no real box has to be shown.
int capture_box(void*, const char* text, const char* caption, uint32_t) {
    ++g_boxes;
    g_box = std::string(caption) + ": " + text;
    return QX_IDOK;
}

TEST(EventLog, EventViewerMissingIsExplainedInABox) {
    if (access("/usr/bin/gnome-logs", F_OK) == 0 || access("/usr/bin/ksystemlog", F_OK) == 0)
        GTEST_SKIP() << "a log viewer is installed; starting it is left to a desktop session";
    QXL_SetMessageBoxCallback(capture_box, nullptr);
    qx_test::stdout_capture_ct err(2);
    EXPECT_EQ(QXL_ShowEventViewer(), 0);
    err.finish();
    // The callback is process-wide, so it is taken out again before other tests run.
    QXL_SetMessageBoxCallback(nullptr, nullptr);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(g_box, "Varnel: File '/usr/bin/gnome-logs' not found.");
}

TEST(EventLog, ElevationIsTheEffectiveUserAndMessagesAreEmpty) {
    EXPECT_EQ(QXL_CheckProcessElevation(), geteuid() == 0 ? 1 : 0);
    // Filled beforehand, so that the empty string below can only come from the call.
    wchar_t buffer[8] = L"text";
    EXPECT_EQ(QXL_LoadMessage(buffer, 8, 0x40000000u, L"insert"), buffer);
    EXPECT_STREQ(buffer, L"");
    EXPECT_EQ(QXL_LoadMessage(nullptr, 8, 1), nullptr);
    QXL_SetEventLogFlags(0);  // stored, changes nothing
    QXL_EventLogA(QXL_EVENT_INFORMATION, "still fine");
}

TEST(EventLog, FunctionsAreExportedByTheirPlainNames) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the copy under
    // test is examined and not one loaded for the occasion. The handle adds a reference, which
    // dlclose gives back.
    void* varnel = dlopen("libvarnel.so.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(varnel, nullptr) << dlerror();
    for (const char* name : {"QXL_EventLogA", "QXL_EventLogW", "QXL_SetEventLogFlags", "QXL_LoadMessage",
                             "QXL_ShowEventViewer", "QXL_CheckProcessElevation", "QXL_LoadVersionInfo",
                             "QXL_FreeVersionInfo", "QXL_QueryVersionInfo", "QXL_QueryVersionInfoLCP",
                             "QXL_GetVersionInfo", "QXL_GetVersionInfoLCP"})
        EXPECT_NE(dlsym(varnel, name), nullptr) << name;
    dlclose(varnel);
}

}  // namespace
