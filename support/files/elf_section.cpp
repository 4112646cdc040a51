// Our own version resource in an ELF file: the section named ".qx.version", found through the
// section headers and their name table (64-bit little-endian files, the only kind we build).
#include "version_locate.h"

#include <algorithm>
#include <cstring>

namespace qx::support {

namespace {

constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr uint8_t kClass64 = 2;
constexpr uint8_t kLittleEndian = 1;
// Serves both as the smallest entry size accepted and as the room a header needs before the end of
// the 64-bit range.
constexpr uint64_t kSectionHeaderBytes = 64;
constexpr uint32_t kNoBits = 8;  // SHT_NOBITS: a section with no bytes in the file

struct section_st {
    uint32_t name = 0, type = 0;
    uint64_t offset = 0, size = 0;
};

// Reads the four needed fields at their fixed places in a 64-bit section header. The product of
// two 16-bit values cannot overflow here, so only the addition can wrap, and the check before the
// reads catches that.
bool section_at(const byte_source_it& file, uint64_t table, uint16_t entryBytes, uint64_t index, section_st& s) {
    const uint64_t at = table + index * entryBytes;
    if (at < table || at > UINT64_MAX - kSectionHeaderBytes) return false;
    return file.u32(at, s.name) && file.u32(at + 4, s.type) && file.u64(at + 24, s.offset) && file.u64(at + 32, s.size);
}

bool is_named(const byte_source_it& file, const section_st& names, uint32_t name) {
    // Comparing the zero as well makes the match exact: a longer name that merely starts the same
    // way is rejected.
    constexpr std::size_t wanted = sizeof kVersionSectionName;  // with its terminating zero
    // The order matters: once name is below the size, the subtraction cannot wrap. With a 100-byte
    // table and 12 wanted bytes, 88 is the last offset accepted.
    if (name >= names.size || names.size - name < wanted || names.offset + name < names.offset) return false;
    char text[wanted];
    return file.read(names.offset + name, text, wanted) && std::memcmp(text, kVersionSectionName, wanted) == 0;
}

}  // namespace

std::optional<std::vector<uint8_t>> find_elf_version_section(const byte_source_it& file) {
    uint8_t ident[16];
    if (!file.read(0, ident, sizeof ident) || std::memcmp(ident, kElfMagic, 4) != 0) return std::nullopt;
    if (ident[4] != kClass64 || ident[5] != kLittleEndian) return std::nullopt;
    uint64_t table = 0;
    uint16_t entryBytes = 0, count = 0, namesIndex = 0;
    if (!file.u64(0x28, table) || !file.u16(0x3A, entryBytes) || !file.u16(0x3C, count) ||
        !file.u16(0x3E, namesIndex))
        return std::nullopt;
    // Requiring the index to be below the count also rejects a file with no sections.
    if (entryBytes < kSectionHeaderBytes || namesIndex >= count) return std::nullopt;
    section_st names;
    if (!section_at(file, table, entryBytes, namesIndex, names) || names.type == kNoBits) return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        section_st s;
        // An unreadable header ends the whole search, whereas a section that does not match is
        // just skipped.
        if (!section_at(file, table, entryBytes, i, s)) return std::nullopt;
        if (s.type == kNoBits || s.size == 0 || !is_named(file, names, s.name)) continue;
        // The size comes from the file, so the allocation is capped; a larger section is returned
        // cut to the limit.
        std::vector<uint8_t> data(std::min(s.size, kVersionResourceReadLimit));
        if (!file.read(s.offset, data.data(), data.size())) return std::nullopt;
        return data;
    }
    return std::nullopt;
}

// Picks the format by content, not by file name: an "MZ" start goes to the PE search, and
// everything else to the ELF search, which checks its own magic.
std::optional<std::vector<uint8_t>> find_version_resource(const byte_source_it& file) {
    uint8_t magic[2];
    if (!file.read(0, magic, sizeof magic)) return std::nullopt;
    if (magic[0] == 'M' && magic[1] == 'Z') return find_pe_version_resource(file);
    return find_elf_version_section(file);
}

}  // namespace qx::support
