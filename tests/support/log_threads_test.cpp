// The scratch rings, the call depth and the log sink used by 8 threads at once.
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include "log_capture.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 400;
constexpr int kTakesPerThread = 3200;  // a multiple of 32, so every slot is taken equally often

// Standard output goes to a file for the test (a pipe that nobody reads could fill up).
class stdout_to_file_ct {
public:
    explicit stdout_to_file_ct(const char* path) {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~stdout_to_file_ct() {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

// Every line must be one whole line of one thread; returns the count per thread.
std::map<int, int> whole_lines(const std::string& text, const std::regex& line) {
    std::map<int, int> perThread;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (l == "\r" || l.rfind("CS[", 0) == 0) continue;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(l, m, line)) << "torn line: " << l;
        if (m.size() > 1) ++perThread[std::stoi(m[1])];
    }
    return perThread;
}

TEST(LogThreads, EightThreadsShareRingsCallDepthAndSinkWithoutTornLines) {
    ConsoleLog_Init2(QX_LOG_TO_STDOUT | QX_LOG_TO_DEBUGGER | QX_LOG_INFO | QX_LOG_CALLSTACK);
    qx_test::debug_capture_ct debug;
    std::vector<std::vector<char*>> taken(kThreads);
    {
        stdout_to_file_ct out("stdout.txt");
        std::vector<std::thread> threads;
        std::barrier logged(kThreads);  // only the counted takes run in the second phase
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &taken, &logged] {
                const std::string payload(200 + 50 * t, static_cast<char>('a' + t));
                for (int i = 0; i < kLinesPerThread; ++i) {
                    log_callStack_ct guard("Worker", "run()");
                    QXL_TraceA(nullptr, 0, "thread %d line %d %s\r\n", t, i, payload.c_str());
                    const std::string note = "thread " + std::to_string(t) + " note " + std::to_string(i) + " " + payload;
                    QX_DBG::LogNL(QX_LOG_INFO, note.c_str());
                }
                logged.arrive_and_wait();
                for (int i = 0; i < kTakesPerThread; ++i) taken[t].push_back(scq_popBufferA());
            });
        }
        for (auto& th : threads) th.join();
    }
    ConsoleLog_Init2(0);

    const std::regex line("thread (\\d) (?:line|note) \\d+ ([a-h])\\2*\\r");
    const std::map<int, int> fileLines =
        whole_lines(qx_test::read_file(scq_ws_to_utf8(QXL_GetDefaultLogPath())), line);
    const std::map<int, int> stdoutLines = whole_lines(qx_test::read_file("stdout.txt"), line);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(fileLines.count(t) ? fileLines.at(t) : 0, kLinesPerThread) << "thread " << t;
        EXPECT_EQ(stdoutLines.count(t) ? stdoutLines.at(t) : 0, 2 * kLinesPerThread) << "thread " << t;
    }
    // The debug channel gets each text whole, one call per text.
    int debugLines = 0;
    for (const auto& text : debug.texts()) {
        if (text == "\r\n" || text.rfind("CS[", 0) == 0) continue;
        EXPECT_TRUE(std::regex_match(text, std::regex("thread \\d (?:line|note) \\d+ ([a-h])\\1*\\r\\n"))) << text;
        ++debugLines;
    }
    EXPECT_EQ(debugLines, 2 * kThreads * kLinesPerThread);

    // Each thread took from rings of its own: 32 slots, each as often, shared with no other thread.
    std::map<char*, int> owner;
    for (int t = 0; t < kThreads; ++t) {
        std::map<char*, int> perSlot;
        for (char* slot : taken[t]) ++perSlot[slot];
        EXPECT_EQ(perSlot.size(), 32u);
        for (const auto& [slot, count] : perSlot) {
            EXPECT_EQ(count, kTakesPerThread / 32);
            EXPECT_TRUE(owner.emplace(slot, t).second) << "slot shared by threads " << owner[slot] << " and " << t;
        }
    }

    // Every guard has ended: the next outermost guard is at depth 0 again.
    ConsoleLog_Init2(QX_LOG_TO_DEBUGGER | QX_LOG_CALLSTACK);
    qx_test::debug_capture_ct after;
    { log_callStack_ct last("Last"); }
    ConsoleLog_Init2(0);
    EXPECT_EQ(after.joined(), "\r\nCS[00] Last\r\n");
}

}  // namespace
