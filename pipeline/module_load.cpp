// Load and unload work of Movara, done once per process by the module's helper object.
#include "options/cmdutils.h"
#include "ffmpeg.h"
#include "options/ffmpeg_log.h"

#include <cstdio>

namespace {

// Used only while the library is loaded and unloaded (one thread, no lock).
class ffmpegHelper_ct {
public:
    ffmpegHelper_ct() {
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        av_log_set_flags(AV_LOG_SKIP_REPEATED);
        ffmpeg_log_install();
        avformat_network_init();
        // The banner goes to the verbose level: it reaches report files and hosts that ask for
        // verbose FFmpeg output, never the standard error of a host that did not ask for it.
        show_banner_lines(AV_LOG_VERBOSE);
        std::fflush(stdout);
        // FFmpeg 5.1 serialises its own codec initialisation and has no lock-manager hook, so
        // ffmpeg_lock_manager is not registered here.
    }
    ~ffmpegHelper_ct() {
        avformat_network_deinit();
        av_log(nullptr, AV_LOG_QUIET, "%s", "");
        // FFmpeg may outlive this library in the process: it must not call into unloaded code.
        av_log_set_callback(av_log_default_callback);
    }
    ffmpegHelper_ct(const ffmpegHelper_ct&) = delete;
    ffmpegHelper_ct& operator=(const ffmpegHelper_ct&) = delete;
};

const ffmpegHelper_ct g_ffmpegHelper;

}  // namespace
