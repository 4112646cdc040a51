// Tracking-resolution copies of the frames of a run, kept in an unnamed temporary file (in
// $TMPDIR, else /var/tmp) so that the trackers can walk them in any order, backward too, while the
// memory a run holds stays a few frames whatever the length of the video. The file has no name
// that another process could open, and it vanishes with the store.
// Written by one thread (put) before any read; get() may then be called from several threads.
#pragma once

#include <string>

#include <platform/unique_fd.h>

#include "image.h"

namespace qx_redact {

// The folder of temporary files: $TMPDIR when set, else /var/tmp (on disk), else /tmp.
std::string temporary_folder();

class FrameStore {
public:
    FrameStore() = default;
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    // Makes room for frames first..first+count-1 of width x height. False with a reason (naming
    // the folder and the space needed) when the folder cannot hold them.
    bool open(int width, int height, int first, int count, std::string* error);

    // Stores `frame` (of the store's size) as frame `n`.
    bool put(int n, const BgrImage& frame, std::string* error);
    // Reads frame `n` into `out`.
    bool get(int n, BgrImage* out, std::string* error) const;

    int first() const { return m_first; }
    int count() const { return m_count; }

private:
    bool locate(int n, long long* offset, std::string* error) const;

    qx::platform::unique_fd_ct m_fd;
    std::string m_folder;
    int m_width = 0;
    int m_height = 0;
    int m_first = 0;
    int m_count = 0;
};

}  // namespace qx_redact
