// Memory straight from the kernel: whole pages, zero-filled, private to the process, returned to
// the system as soon as they are released.
#pragma once

#include <cstddef>
#include <sys/mman.h>

namespace qx::platform {

// `size` bytes of fresh pages, or null (errno set).
inline void* map_anonymous_pages(std::size_t size) noexcept {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// Gives back pages of map_anonymous_pages with the size they were asked for; nothing for null.
inline void unmap_anonymous_pages(void* pages, std::size_t size) noexcept {
    if (pages) ::munmap(pages, size);
}

}  // namespace qx::platform
