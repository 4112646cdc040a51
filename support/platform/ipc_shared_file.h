// A small file in the ipc dir mapped MAP_SHARED by every process that opens the object of its
// name. Each opener holds a shared flock for as long as it keeps the object, so the first opener
// of a file nobody holds knows the state is fresh to make, and the last one to close removes it:
// an object lives while someone has it open, as named kernel objects do.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

namespace qx::support {

// One mapping of one object file. Used by the owning object's thread; the mapped state is shared
// between processes and guarded by the synchronisation objects placed in it.
class ipc_shared_file_ct {
public:
    ipc_shared_file_ct() = default;
    ~ipc_shared_file_ct() { close(); }
    ipc_shared_file_ct(const ipc_shared_file_ct&) = delete;
    ipc_shared_file_ct& operator=(const ipc_shared_file_ct&) = delete;

    // What open() found: a file nobody held, whose state `init` has just made, or a live object.
    enum class origin_et { fresh, existing };

    // Opens (`create`: or makes, with `mode`) the object file at `path`, `size` bytes. A fresh file
    // is given its state by `init(memory)`, which runs before any other process can see it. 0, or
    // the errno of the failure (ENOENT: no such object and `create` false). An empty path gives
    // memory of this process alone (and of children it forks).
    int open(const std::string& path, bool create, mode_t mode, std::size_t size,
             const std::function<void(void*)>& init);

    // Unmaps and closes; removes the file when no other process holds it.
    void close();

    void* memory() const { return m_memory; }
    int fd() const { return m_fd; }
    origin_et origin() const { return m_origin; }

private:
    int openAnonymous(std::size_t size, const std::function<void(void*)>& init);

    std::string m_path;
    int m_fd = -1;
    void* m_memory = nullptr;
    std::size_t m_size = 0;
    origin_et m_origin = origin_et::existing;
};

}  // namespace qx::support
