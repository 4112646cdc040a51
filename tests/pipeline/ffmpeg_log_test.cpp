// FFmpeg's log goes into our log file and the debug channel, and to standard error only when the
// host asks for it.
#include "options/ffmpeg_log.h"
#include "option_test_support.h"

#include "ffmpeg.h"

#include <qx/support/debug_channel.h>
#include <qx/support/text_convert.h>
#include <qx/support/trace.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The context is the fixture's channel string, and each piece of text is appended, so the tests
// see the channel's output in order and in full.
void collect(void* context, const char* text) { *static_cast<std::string*>(context) += text; }

// Routes the FFmpeg log and records the debug channel and standard error while it lives; the
// process-wide settings it touches are put back.
class RoutedLog : public testing::Test {
protected:
    // The log level and the console flags are read before they are changed, so that TearDown can
    // put them back for the tests that follow in the same process.
    void SetUp() override {
        level = av_log_get_level();
        av_log_set_level(AV_LOG_INFO);
        flags = ConsoleLog_GetFlags();
        ConsoleLog_Init2(QX_LOG_ERROR | QX_LOG_INFO | QX_LOG_TO_DEBUGGER);
        QXL_SetDebugOutputCallback(collect, &channel);
        // Text still buffered belongs to the real standard error and has to leave before
        // descriptor 2 is pointed at the file. The duplicate keeps the original open for the way
        // back.
        std::fflush(stderr);
        savedStderr = ::dup(2);
        stderrPath = "stderr.txt";
        const int fd = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
        // Installed last, when the channel and standard error are already being recorded, so no
        // routed message escapes the test.
        ffmpeg_log_install();
    }
    void TearDown() override {
        // FFmpeg gets its own callback back first, so later messages no longer take the tested
        // route while the rest is undone.
        av_log_set_callback(av_log_default_callback);
        ffmpeg_log_to_stderr(false);
        // The second flush sends buffered text to the test's file and not to the restored standard
        // error.
        std::fflush(stderr);
        ::dup2(savedStderr, 2);
        ::close(savedStderr);
        // The callback holds a pointer to the channel string, which dies with the fixture.
        QXL_SetDebugOutputCallback(nullptr, nullptr);
        ConsoleLog_Init2(flags);
        av_log_set_level(level);
    }
    std::string standard_error() {
        std::fflush(stderr);
        return read_file(stderrPath);
    }
    // The log file is not emptied by the fixture, so the tests search it for their own text and do
    // not compare it as a whole.
    static std::string log_file() { return read_file(qx::support::to_utf8(QXL_GetDefaultLogPath())); }

    std::string channel;
    std::string stderrPath;
    int savedStderr = -1;
    int level = 0;
    uint32_t flags = 0;
};

TEST_F(RoutedLog, MessagesReachTheLogFileAndTheChannelNotStandardError) {
    av_log(nullptr, AV_LOG_ERROR, "clip.mp4: frame %d is damaged\n", 17);
    // The two calls make one line: the text without a newline is joined with the next one, and a
    // line feed comes out as a carriage return and line feed. FFmpeg's level numbers grow with
    // detail, so VERBOSE lies above the INFO limit and is dropped.
    av_log(nullptr, AV_LOG_WARNING, "first half, ");
    av_log(nullptr, AV_LOG_WARNING, "second half\n");
    av_log(nullptr, AV_LOG_VERBOSE, "above the level\n");
    EXPECT_EQ(channel, "clip.mp4: frame 17 is damaged\r\nfirst half, second half\r\n");
    const std::string log = log_file();
    EXPECT_NE(log.find("clip.mp4: frame 17 is damaged\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("first half, second half\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("above the level"), std::string::npos);
    EXPECT_EQ(standard_error(), "");
}

TEST_F(RoutedLog, TheChannelGetsOnlyTheLevelsTheHostChose) {
    // Without the information flag the channel gets just the failure, while the log file still has
    // the information: the host's flags filter the channel and not the file.
    ConsoleLog_Init2(QX_LOG_ERROR | QX_LOG_TO_DEBUGGER);
    av_log(nullptr, AV_LOG_INFO, "an information\n");
    av_log(nullptr, AV_LOG_FATAL, "a failure\n");
    EXPECT_EQ(channel, "a failure\r\n");
    EXPECT_NE(log_file().find("an information\r\n"), std::string::npos);
}

TEST_F(RoutedLog, ALogLevelOptionAlsoGivesStandardError) {
    // Parsing the option changes the process-wide level and turns standard error on. TearDown
    // reverts both.
    const qx_test::parsed_options parsed(L"ffplay_ct -loglevel warning -i x.mp4");
    ASSERT_EQ(parsed.result, 0);
    EXPECT_EQ(av_log_get_level(), AV_LOG_WARNING);
    av_log(nullptr, AV_LOG_WARNING, "asked for\n");
    EXPECT_NE(standard_error().find("asked for"), std::string::npos);
    EXPECT_NE(channel.find("asked for\r\n"), std::string::npos);
}

}  // namespace
