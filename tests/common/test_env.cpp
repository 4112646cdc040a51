/*
 * Resolves the tests' locations from environment variables with fixed fallbacks, and creates the
 * media folder and numbered temporary folders on request.
 */
#include <qx_test/test_env.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qx_test {
namespace {

std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return v && *v ? v : fallback;
}

}  // namespace

std::string media_dir() {
    std::string dir = env_or("QX_TEST_MEDIA_DIR", "test-media");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

std::string source_dir() { return env_or("QX_TEST_SOURCE_DIR", "."); }

std::string ffmpeg_program() { return env_or("QX_FFMPEG", "ffmpeg"); }

std::string make_temp_dir(const std::string& tag) {
    static int counter = 0;
    auto dir = std::filesystem::current_path() / (tag + "." + std::to_string(++counter));
    // The counter restarts at 1 in each process, so an earlier run may have left this folder
    // behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace qx_test
