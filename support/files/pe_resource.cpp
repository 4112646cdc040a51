// The version resource of a PE file, by the published format: DOS header, PE signature, file
// header, optional header (PE32 or PE32+) with its resource data directory, section table, and
// the three levels of the resource directory (type, name, language). Nothing is mapped or run;
// every field is read through the bounded source.
#include "version_locate.h"

#include <algorithm>

namespace qx::support {

namespace {

constexpr uint16_t kDosMagic = 0x5A4D;        // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint64_t kDosNewHeaderField = 0x3C;
constexpr uint64_t kFileHeaderBytes = 20;
constexpr uint64_t kSectionHeaderBytes = 40;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint32_t kRtVersion = 16;
constexpr uint32_t kVersionId = 1;
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr uint32_t kNameBit = 0x80000000u;
constexpr uint64_t kDirectoryHeaderBytes = 16;
constexpr uint64_t kEntryBytes = 8;

struct section_st {
    uint32_t virtualAddress, rawSize, rawOffset;
};

class pe_reader {
public:
    explicit pe_reader(const byte_source_it& file) : m_file(file) {}

    std::optional<std::vector<uint8_t>> version_resource() {
        if (!headers()) return std::nullopt;
        // Type 16, then id 1, then whichever language comes first.
        std::optional<uint32_t> names = subdirectory(0, kRtVersion);
        std::optional<uint32_t> languages = names ? subdirectory(*names, kVersionId) : std::nullopt;
        std::optional<uint32_t> entry = languages ? first_entry(*languages) : std::nullopt;
        if (!entry || (*entry & kSubdirectoryBit)) return std::nullopt;  // a data entry, not a directory
        uint32_t dataRva = 0, dataSize = 0;
        if (!directory_u32(*entry, dataRva) || !directory_u32(static_cast<uint64_t>(*entry) + 4, dataSize))
            return std::nullopt;
        if (dataSize == 0) return std::nullopt;
        std::vector<uint8_t> data(std::min<uint64_t>(dataSize, kVersionResourceReadLimit));
        if (!read_rva(dataRva, data.data(), data.size())) return std::nullopt;
        return data;
    }

private:
    bool headers() {
        uint16_t dosMagic = 0, sectionCount = 0, optionalBytes = 0, optionalMagic = 0;
        uint32_t peOffset = 0, signature = 0;
        if (!m_file.u16(0, dosMagic) || dosMagic != kDosMagic) return false;
        if (!m_file.u32(kDosNewHeaderField, peOffset)) return false;
        if (!m_file.u32(peOffset, signature) || signature != kPeSignature) return false;
        const uint64_t fileHeader = uint64_t{peOffset} + 4;
        if (!m_file.u16(fileHeader + 2, sectionCount) || !m_file.u16(fileHeader + 16, optionalBytes)) return false;
        const uint64_t optional = fileHeader + kFileHeaderBytes;
        if (!m_file.u16(optional, optionalMagic)) return false;
        uint64_t countField = 0;
        if (optionalMagic == kPe32Magic)
            countField = 92;
        else if (optionalMagic == kPe32PlusMagic)
            countField = 108;
        else
            return false;
        uint32_t directoryCount = 0;
        if (!m_file.u32(optional + countField, directoryCount) || directoryCount <= kResourceDirectoryIndex)
            return false;
        const uint64_t directory = optional + countField + 4 + 8 * kResourceDirectoryIndex;
        if (directory + 8 > optional + optionalBytes) return false;  // the entry must lie inside the header
        if (!m_file.u32(directory, m_resourceRva) || !m_file.u32(directory + 4, m_resourceSize)) return false;
        if (m_resourceRva == 0 || m_resourceSize == 0) return false;

        const uint64_t table = optional + optionalBytes;
        for (uint64_t i = 0; i < sectionCount; ++i) {
            const uint64_t at = table + i * kSectionHeaderBytes;
            section_st s{};
            if (!m_file.u32(at + 12, s.virtualAddress) || !m_file.u32(at + 16, s.rawSize) ||
                !m_file.u32(at + 20, s.rawOffset))
                return false;
            m_sections.push_back(s);
        }
        return true;
    }

    // Reads count bytes at an RVA; the range must lie in one section's raw data and in the file.
    bool read_rva(uint64_t rva, void* out, std::size_t count) const {
        for (const section_st& s : m_sections) {
            if (rva < s.virtualAddress || rva - s.virtualAddress >= s.rawSize) continue;
            const uint64_t inside = rva - s.virtualAddress;
            if (count > s.rawSize - inside) return false;
            return m_file.read(uint64_t{s.rawOffset} + inside, out, count);
        }
        return false;
    }

    // A field of the resource directory, at an offset from its root; inside the directory's size.
    bool directory_u32(uint64_t offset, uint32_t& value) const {
        if (offset > m_resourceSize || m_resourceSize - offset < 4) return false;
        uint8_t bytes[4];
        if (!read_rva(m_resourceRva + offset, bytes, sizeof bytes)) return false;
        value = static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) | static_cast<uint32_t>(bytes[3]) << 24;
        return true;
    }

    bool entry_counts(uint64_t directory, uint32_t& named, uint32_t& ids) const {
        uint32_t counts = 0;
        if (!directory_u32(directory + 12, counts)) return false;
        named = counts & 0xFFFF;
        ids = counts >> 16;
        return true;
    }

    // The offset of the subdirectory that the id entry `id` of a directory names.
    std::optional<uint32_t> subdirectory(uint32_t directory, uint32_t id) const {
        uint32_t named = 0, ids = 0;
        if (!entry_counts(directory, named, ids)) return std::nullopt;
        for (uint64_t i = named; i < uint64_t{named} + ids; ++i) {
            const uint64_t entry = directory + kDirectoryHeaderBytes + i * kEntryBytes;
            uint32_t name = 0, target = 0;
            if (!directory_u32(entry, name) || !directory_u32(entry + 4, target)) return std::nullopt;
            if ((name & kNameBit) || name != id) continue;
            if (!(target & kSubdirectoryBit)) return std::nullopt;
            return target & ~kSubdirectoryBit;
        }
        return std::nullopt;
    }

    std::optional<uint32_t> first_entry(uint32_t directory) const {
        uint32_t named = 0, ids = 0, target = 0;
        if (!entry_counts(directory, named, ids) || named + ids == 0) return std::nullopt;
        if (!directory_u32(directory + kDirectoryHeaderBytes + 4, target)) return std::nullopt;
        return target;
    }

    const byte_source_it& m_file;
    uint32_t m_resourceRva = 0, m_resourceSize = 0;
    std::vector<section_st> m_sections;
};

}  // namespace

std::optional<std::vector<uint8_t>> find_pe_version_resource(const byte_source_it& file) {
    return pe_reader(file).version_resource();
}

}  // namespace qx::support
