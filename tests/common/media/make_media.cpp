// Makes catalogue files: paints the frames, pipes them as raw BGR video into `ffmpeg`, applies the
// recipe's edit, and renames the result into the shared cache. A lock file per name keeps parallel
// test processes from making the same file twice; the rename keeps readers from a half-made one.
#include "media_recipes.h"

#include <qx_test/test_env.h>

#include <qx/support/process.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qx_test::media {
namespace {

namespace fs = std::filesystem;

struct fd_guard {
    int fd = -1;
    ~fd_guard() {
        if (fd >= 0) ::close(fd);
    }
};

// Runs ffmpeg with `args` and writes `frames` painted frames into its standard input.
void encode(const std::vector<std::string>& args, int width, int height, int frames) {
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    fd_guard rd{pipefd[0]}, wr{pipefd[1]};
    qx::support::child_process_ct ffmpeg;
    qx::support::child_options_st options;
    options.stdinFd = rd.fd;
    if (const int rc = ffmpeg.start(args[0], args, options); rc != 0)
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    ::close(rd.fd);
    rd.fd = -1;

    // A dying ffmpeg must fail the write with EPIPE, not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    const int stride = 3 * width;
    std::vector<std::uint8_t> picture(static_cast<size_t>(stride) * height);
    bool writeFailed = false;
    for (int n = 0; n < frames && !writeFailed; ++n) {
        draw_frame(picture.data(), width, height, stride, n);
        size_t done = 0;
        while (done < picture.size()) {
            const ssize_t w = ::write(wr.fd, picture.data() + done, picture.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                writeFailed = true;
                break;
            }
            done += static_cast<size_t>(w);
        }
    }
    ::close(wr.fd);
    wr.fd = -1;
    ffmpeg.wait(-1);
    if (writeFailed || ffmpeg.exitCode() != 0) throw std::runtime_error("ffmpeg failed making " + args.back());
}

std::vector<char> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& p, const std::vector<char>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

void put_le32(std::vector<char>& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The frame counts of an AVI live in the main header ('avih', dwTotalFrames at +16) and in the
// video stream header ('strh' of type 'vids', dwLength at +32).
void rewrite_avi_count(const fs::path& p, int count) {
    std::vector<char> b = read_all(p);
    bool patched = false;
    for (size_t i = 0; i + 48 < b.size() && i < 4096; ++i) {
        if (std::memcmp(&b[i], "avih", 4) == 0) put_le32(b, i + 8 + 16, static_cast<std::uint32_t>(count));
        if (std::memcmp(&b[i], "strh", 4) == 0 && std::memcmp(&b[i + 8], "vids", 4) == 0) {
            put_le32(b, i + 8 + 32, static_cast<std::uint32_t>(count));
            patched = true;
        }
    }
    if (!patched) throw std::runtime_error("no video stream header in " + p.string());
    write_all(p, b);
}

// With the index moved to the front, the file ends with the last packet's bytes.
void damage_tail(const fs::path& p) {
    std::vector<char> b = read_all(p);
    constexpr size_t kGarbage = 300;
    if (b.size() < 2 * kGarbage) throw std::runtime_error("too small to damage: " + p.string());
    std::uint32_t x = 0x9E3779B9u;
    for (size_t i = b.size() - kGarbage; i < b.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<char>(x >> 24);
    }
    write_all(p, b);
}

// Makes `name` with `build` unless the cache has it; returns the cached path.
template <class Build>
std::string cached(const std::string& name, Build&& build) {
    const fs::path dir = media_dir();
    const fs::path target = dir / name;
    if (fs::exists(target)) return target.string();

    const fs::path lockPath = dir / (name + ".lock");
    fd_guard lock{::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
    if (lock.fd < 0) throw std::runtime_error("cannot create " + lockPath.string());
    while (::flock(lock.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (fs::exists(target)) return target.string();  // made by another process meanwhile

    // The temporary keeps the extension: ffmpeg picks the container from it.
    const fs::path tmp = dir / (".tmp" + std::to_string(::getpid()) + "." + name);
    try {
        build(tmp);
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
    fs::rename(tmp, target);
    return target.string();
}

// The first pass of libvpx writes "<prefix>-0.log".
void remove_pass_logs(const std::string& prefix) {
    std::error_code ec;
    fs::remove(prefix + "-0.log", ec);
}

std::vector<std::string> raw_input(int width, int height, const std::string& rate) {
    return {ffmpeg_program(), "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
            "-f", "rawvideo", "-pix_fmt", "bgr24",
            "-s", std::to_string(width) + "x" + std::to_string(height), "-r", rate, "-i", "-"};
}

}  // namespace

std::string make(const std::string& name) {
    const recipe_detail_st* found = nullptr;
    for (const auto& r : recipe_details())
        if (r.pub.name == name) found = &r;
    if (!found) throw std::invalid_argument("no test media called " + name);
    const recipe_detail_st& r = *found;
    return cached(name, [&](const fs::path& tmp) {
        std::vector<std::string> args = raw_input(r.pub.width, r.pub.height, r.inputRate);
        args.insert(args.end(), r.encode.begin(), r.encode.end());
        const std::string passLog = tmp.string() + ".pass";
        if (r.twoPass) {
            std::vector<std::string> first = args;
            for (const char* a : {"-pass", "1", "-passlogfile"}) first.push_back(a);
            first.push_back(passLog);
            for (const char* a : {"-f", "null", "-"}) first.push_back(a);
            encode(first, r.pub.width, r.pub.height, r.pub.frames);
            for (const char* a : {"-pass", "2", "-passlogfile"}) args.push_back(a);
            args.push_back(passLog);
        }
        args.push_back(tmp.string());
        try {
            encode(args, r.pub.width, r.pub.height, r.pub.frames);
        } catch (...) {
            remove_pass_logs(passLog);
            throw;
        }
        remove_pass_logs(passLog);
        if (r.edit == edit_et::damage_last_packet) damage_tail(tmp);
        if (r.edit == edit_et::rewrite_avi_count) rewrite_avi_count(tmp, r.pub.container_frames);
    });
}

std::string make_h264(int width, int height, int frames, int gop) {
    const std::string name = "bench_h264_" + std::to_string(width) + "x" + std::to_string(height) + "_" +
                             std::to_string(frames) + "_gop" + std::to_string(gop) + ".mp4";
    return cached(name, [&](const fs::path& tmp) {
        std::vector<std::string> args = raw_input(width, height, "25");
        for (const char* a : {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-g"}) args.push_back(a);
        args.push_back(std::to_string(gop));
        for (const char* a : {"-sc_threshold", "0", "-pix_fmt", "yuv420p"}) args.push_back(a);
        args.push_back(tmp.string());
        encode(args, width, height, frames);
    });
}

std::string make_with_ffmpeg(const std::string& name, const std::vector<std::string>& args) {
    return cached(name, [&](const fs::path& tmp) {
        std::vector<std::string> all = {ffmpeg_program(), "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(tmp.string());
        qx::support::child_process_ct ffmpeg;
        if (const int rc = ffmpeg.start(all[0], all); rc != 0)
            throw std::runtime_error("cannot start " + all[0] + ": " + std::strerror(rc));
        ffmpeg.wait(-1);
        if (ffmpeg.exitCode() != 0) throw std::runtime_error("ffmpeg failed making " + name);
    });
}

}  // namespace qx_test::media
