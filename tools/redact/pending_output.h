// A file that appears under its final name only when it is complete: it is written under a
// temporary name in the same folder (same file system, so the final rename is atomic) and
// removed again unless committed. Used by the main thread only.
#pragma once

#include <string>
#include <vector>

namespace qx_redact {

class PendingOutput {
public:
    // `final_path` as the user gave it; `tag` tells several pending files of one run apart.
    // The temporary name keeps the extension, which FFmpeg reads to pick the container.
    PendingOutput(const std::string& final_path, const std::string& tag);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Creates the temporary file (empty, and only if no such file exists); false with a reason.
    bool create(std::string* error);

    // Moves the temporary file to the final name. Without `replace`, an existing final file is
    // kept and an error returned.
    bool commit(bool replace, std::string* error);

    // Moves a committed file back to its temporary name (it is then removed unless committed again).
    bool take_back();

    // Absolute paths, so a child working in another folder writes the same file.
    const std::string& temp_path() const { return m_temp; }
    const std::string& final_path() const { return m_final; }

private:
    std::string m_final;
    std::string m_temp;
    bool m_created = false;
};

// Commits every file of a run, or none: each final name is checked first (a folder there, or a
// file without `replace`, fails them all before anything moves), and when a move still fails the
// files already moved that replaced nothing are taken back.
bool commit_all(const std::vector<PendingOutput*>& outputs, bool replace, std::string* error);

// The size of `path` in bytes, or -1.
long long file_size(const std::string& path);

// "812 KiB", "4.2 MiB", "1.1 GiB".
std::string format_size(long long bytes);

}  // namespace qx_redact
