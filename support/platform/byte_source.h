// Bounded random access to the bytes of a file or a buffer, for the readers of outside files:
// every read names its range, and a range that is not wholly inside gives false, never a short read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace qx::support {

// Read-only after construction; any thread may read at the same time.
class byte_source_it {
public:
    virtual ~byte_source_it() = default;
    virtual uint64_t size() const = 0;
    // Copies bytes [offset, offset + count) into out; false (out unspecified) when the range
    // does not lie inside the source or cannot be read.
    virtual bool read(uint64_t offset, void* out, std::size_t count) const = 0;

    // Little-endian fields at an offset; false when they do not fit.
    bool u16(uint64_t offset, uint16_t& value) const { return little_endian(offset, value); }
    bool u32(uint64_t offset, uint32_t& value) const { return little_endian(offset, value); }
    bool u64(uint64_t offset, uint64_t& value) const { return little_endian(offset, value); }

private:
    template <class T>
    bool little_endian(uint64_t offset, T& value) const {
        uint8_t bytes[sizeof(T)];
        if (!read(offset, bytes, sizeof bytes)) return false;
        value = 0;
        for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);
        return true;
    }
};

// Bytes held by the caller, who keeps them alive while the source is used.
class memory_source_ct final : public byte_source_it {
public:
    explicit memory_source_ct(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    uint64_t size() const override { return m_bytes.size(); }
    bool read(uint64_t offset, void* out, std::size_t count) const override {
        if (offset > m_bytes.size() || count > m_bytes.size() - offset) return false;
        if (count) std::memcpy(out, m_bytes.data() + offset, count);
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
};

}  // namespace qx::support
