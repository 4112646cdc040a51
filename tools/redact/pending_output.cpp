#include "pending_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace qx_redact {

PendingOutput::PendingOutput(const std::string& final_path, const std::string& tag) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(final_path, ec);
    if (ec) p = final_path;
    m_final = p.string();
    const std::string name = p.stem().string() + "." + tag + "-" + std::to_string(getpid());
    m_temp = (p.parent_path() / ("." + name + p.extension().string())).string();
}

PendingOutput::~PendingOutput() {
    if (m_created) ::unlink(m_temp.c_str());
}

bool PendingOutput::create(std::string* error) {
    const int fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = m_final + ": cannot write here: " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    m_created = true;
    return true;
}

bool PendingOutput::commit(bool replace, std::string* error) {
    int rc;
    if (replace) {
        rc = ::rename(m_temp.c_str(), m_final.c_str());
    } else {
        rc = ::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, m_final.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {  // a file system without no-replace renames
            struct stat st;
            if (::lstat(m_final.c_str(), &st) == 0) errno = EEXIST;
            else rc = ::rename(m_temp.c_str(), m_final.c_str());
        }
    }
    if (rc != 0) {
        *error = errno == EEXIST ? m_final + ": exists (use --force to replace it)"
                                 : m_final + ": cannot move the finished file into place: " + std::strerror(errno);
        return false;
    }
    m_created = false;
    return true;
}

bool PendingOutput::take_back() {
    if (m_created || ::rename(m_final.c_str(), m_temp.c_str()) != 0) return false;
    m_created = true;
    return true;
}

bool commit_all(const std::vector<PendingOutput*>& outputs, bool replace, std::string* error) {
    std::vector<bool> existed;
    for (const PendingOutput* p : outputs) {
        struct stat st;
        const bool there = ::lstat(p->final_path().c_str(), &st) == 0;
        if (there && S_ISDIR(st.st_mode)) {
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
        for (size_t k = 0; k < i; ++k)
            if (!existed[k]) outputs[k]->take_back();
        return false;
    }
    return true;
}

long long file_size(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::string format_size(long long bytes) {
    char text[32];
    if (bytes < 0) return "unknown size";
    if (bytes < 1024) std::snprintf(text, sizeof text, "%lld bytes", bytes);
    else if (bytes < 1024 * 1024) std::snprintf(text, sizeof text, "%.0f KiB", bytes / 1024.0);
    else if (bytes < 1024LL * 1024 * 1024) std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024));
    else std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024 * 1024));
    return text;
}

}  // namespace qx_redact
