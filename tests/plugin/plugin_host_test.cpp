// The plug-in as a host sees it: plugin_host loads libmovara.so with dlopen and uses only the C
// interface. Each case runs its own copy of the host, so the encoder's settings file beside it
// ("<host>.ini") is the case's own.
#include <qx/support/process.h>
#include <qx_test/media.h>
#include <qx_test/test_env.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using qx_test::make_temp_dir;

namespace {

struct host_run_st {
    int exitCode = -1;
    std::string output;
};

class PluginHost : public testing::Test {
protected:
    void SetUp() override {
        m_dir = make_temp_dir("host");
        m_host = m_dir + "/host";
        fs::copy_file(QX_PLUGIN_HOST, m_host);
    }

    std::string settings() const { return m_host + ".ini"; }
    void writeSettings(const std::string& text) const { std::ofstream(settings()) << text; }
    std::string readSettings() const {
        std::ifstream in(settings());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    host_run_st run(const std::vector<std::string>& args) const {
        const std::string captured = m_dir + "/stdout.txt";
        std::vector<std::string> argv{m_host, QX_MOVARA_LIBRARY};
        argv.insert(argv.end(), args.begin(), args.end());
        host_run_st result;
        qx::support::child_process_ct child;
        qx::support::child_options_st options;
        const int out = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        options.stdoutFd = out;
        if (child.start(m_host, argv, options) == 0 && child.wait(120000)) result.exitCode = child.exitCode();
        ::close(out);
        std::ifstream in(captured);
        std::getline(in, result.output, '\0');
        return result;
    }

    std::string m_dir;
    std::string m_host;
};

const char* const kHostLine =
    "-loglevel error -f rawvideo -pix_fmt bgr24 -s 320x240 -r 25 -i - -c:v libx264 -preset ultrafast -crf 18";

}  // namespace

TEST_F(PluginHost, NullHandles) {
    const host_run_st r = run({"null-handles"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// A generated file read by frame number, forwards and backwards.
TEST_F(PluginHost, DecodeByFrameNumber) {
    const host_run_st r = run({"decode", qx_test::media::make("gop12_bframes.mp4"), "300"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// Encoding results are read back with our own decoder. No settings file: the built-in line and 8
// dummy frames.
TEST_F(PluginHost, EncodeWithTheTemplate) {
    const std::string out = m_dir + "/template.mkv";
    const host_run_st r = run({"encode", "open", out, "100", "8"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fs::exists(settings()));
}

// "DummyFrames" 0: none; a host line with libx264 and crf.
TEST_F(PluginHost, EncodeWithAHostLineAndNoDummyFrames) {
    writeSettings("[FFmpeg]\nDummyFrames=0\n");
    const std::string out = m_dir + "/host line.mp4";
    const host_run_st r = run({"encode", "openex", out, "100", "0", kHostLine});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// A settings file without the key: 8 frames, and the key is written with 8.
TEST_F(PluginHost, MissingKeyIsWrittenWithTheDefault) {
    writeSettings("[Other]\nx=1\n[FFmpeg]\nFinishWaitMs=60000\n");
    const std::string out = m_dir + "/missing key.mp4";
    const host_run_st r = run({"encode", "openex", out, "5", "8", kHostLine});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string text = readSettings();
    EXPECT_NE(text.find("DummyFrames=8"), std::string::npos) << text;
    EXPECT_NE(text.find("[Other]"), std::string::npos) << text;
}

// A child that needs longer than the settings allow after its input ended is stopped, and Save
// says so (exit code 4444 in the low bits).
TEST_F(PluginHost, StoppedChildMakesSaveFail) {
    writeSettings("[FFmpeg]\nDummyFrames=0\nFinishWaitMs=0\n");
    const std::string out = m_dir + "/slow.mp4";
    const host_run_st r = run({"encode", "openex", out, "40", "-",
                               "-loglevel error -f rawvideo -pix_fmt bgr24 -s 320x240 -i - -c:v libx264 -preset placebo"});
    EXPECT_EQ(r.exitCode, 6) << r.output;
    EXPECT_NE(r.output.find("saved 0xC003115C"), std::string::npos) << r.output;
}

// A child stopped with SIGSTOP takes nothing more from its pipe: each call that waits on it gives
// up after the settings' child wait, stops it and fails with the stopped-child code.
TEST_F(PluginHost, StoppedChildDoesNotHoldTheHost) {
    // Long enough for a child on a loaded machine to start and connect.
    writeSettings("[FFmpeg]\nChildWaitMs=5000\nFinishWaitMs=500\n");
    for (const char* how : {"add", "save", "destroy"}) {
        const auto start = std::chrono::steady_clock::now();
        const host_run_st r = run({"stall", how, m_dir + "/stalled-" + how + ".mp4", kHostLine});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.exitCode, 0) << how << ": " << r.output;
        EXPECT_LT(seconds, 60.0) << how;
    }
}
