/*
 * Moves finished files into place by renaming them from hidden temporary names. A PendingOutput
 * goes from create() through writing by path to commit(), and take_back() undoes a commit.
 * `m_created` carries the state: while it is true, the temporary file belongs to the object and
 * the destructor removes it. commit_all() applies this to a group of outputs, and two helpers
 * report file sizes.
 */
#include "pending_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <platform/replace_file.h>
#include <platform/unique_fd.h>

namespace qx_redact {

namespace fs = std::filesystem;

PendingOutput::PendingOutput(const std::string& final_path, const std::string& tag) {
    std::error_code ec;
    fs::path p = fs::absolute(final_path, ec);
    if (ec) p = final_path;
    m_final = p.string();
    // The process ID keeps runs at the same time apart: "/v/clip.mp4" with tag "out" in process
    // 1234 becomes "/v/.clip.out-1234.mp4".
    const std::string name = p.stem().string() + "." + tag + "-" + std::to_string(getpid());
    m_temp = (p.parent_path() / ("." + name + p.extension().string())).string();
}

PendingOutput::~PendingOutput() {
    std::error_code ec;
    if (m_created) fs::remove(m_temp, ec);
}

bool PendingOutput::create(std::string* error) {
    // O_EXCL makes a file already there an error; `m_created` then stays false, so the destructor
    // leaves that file alone.
    if (!qx::platform::open_fd(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)) {
        *error = m_final + ": cannot write here: " + std::strerror(errno);
        return false;
    }
    m_created = true;
    return true;
}

bool PendingOutput::commit(bool replace, std::string* error) {
    const int rc = replace ? qx::platform::rename_replacing(m_temp.c_str(), m_final.c_str())
                           : qx::platform::rename_no_replace(m_temp.c_str(), m_final.c_str());
    if (rc != 0) {
        *error = rc == EEXIST ? m_final + ": exists (use --force to replace it)"
                              : m_final + ": cannot move the finished file into place: " + std::strerror(rc);
        return false;
    }
    // Set only after the move: a failed commit still has its temporary file removed.
    m_created = false;
    return true;
}

bool PendingOutput::take_back() {
    // Call this only after a successful commit(), because a false `m_created` is taken to mean
    // that the final file is ours.
    if (m_created || qx::platform::rename_replacing(m_final.c_str(), m_temp.c_str()) != 0) return false;
    m_created = true;
    return true;
}

bool commit_all(const std::vector<PendingOutput*>& outputs, bool replace, std::string* error) {
    std::vector<bool> existed;
    for (const PendingOutput* p : outputs) {
        std::error_code ec;
        // Looks at a symbolic link itself, so a dangling one also counts as existing.
        const fs::file_status st = fs::symlink_status(p->final_path(), ec);
        const bool there = fs::exists(st);
        if (fs::is_directory(st)) {
            *error = p->final_path() + ": is a folder; give a file name";
            return false;
        }
        if (there && !replace) {
            *error = p->final_path() + ": exists (use --force to replace it)";
            return false;
        }
        existed.push_back(there);
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i]->commit(replace, error)) continue;
        // If the third of three moves fails, the first two go back unless they replaced a file,
        // whose old content is gone.
        for (size_t k = 0; k < i; ++k)
            if (!existed[k]) outputs[k]->take_back();
        return false;
    }
    return true;
}

long long file_size(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<long long>(size);
}

std::string format_size(long long bytes) {
    char text[32];
    // Takes the -1 that file_size() returns on failure.
    if (bytes < 0) return "unknown size";
    if (bytes < 1024) std::snprintf(text, sizeof text, "%lld bytes", bytes);
    else if (bytes < 1024 * 1024) std::snprintf(text, sizeof text, "%.0f KiB", bytes / 1024.0);
    else if (bytes < 1024LL * 1024 * 1024) std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024));
    else std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024 * 1024));
    return text;
}

}  // namespace qx_redact
