// Generated corpus of the version fuzz target: a small PE file and a small ELF file that each hold
// a version resource written by our generator, every truncation of them, and each of their bytes
// set to 0x00 and to 0xFF (every offset, size, count and length of the way to the values).
#include "replay.h"
#include "version_writer.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using bytes_t = std::string;

void put(bytes_t& out, std::size_t at, uint64_t value, int width) {
    if (out.size() < at + width) out.resize(at + width);
    for (int i = 0; i < width; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}

bytes_t resource() {
    qx::version_gen::version_fields_st fields;
    fields.fileVersion[1] = 1;
    fields.fileType = qx::version_gen::kFileTypeLibrary;
    fields.strings = {{"ProductName", "Fuzz \xed\x95\x9c \xf0\x9f\x8e\xac"}, {"FileVersion", "0.1.0.0"}, {"Comments", ""}};
    const auto written = qx::version_gen::write_version_resource(fields);
    return bytes_t(written.begin(), written.end());
}

// A PE32+ file with one section (.rsrc) holding the three directory levels and the resource.
bytes_t pe_file(const bytes_t& version) {
    constexpr std::size_t peAt = 0x40, optionalAt = peAt + 24, sectionAt = optionalAt + 240, rawAt = 0x200;
    constexpr uint32_t va = 0x1000;
    bytes_t f(rawAt, '\0');
    put(f, 0, 0x5A4D, 2);
    put(f, 0x3C, peAt, 4);
    put(f, peAt, 0x4550, 4);
    put(f, peAt + 4, 0x8664, 2);
    put(f, peAt + 6, 1, 2);      // one section
    put(f, peAt + 20, 240, 2);   // optional header with 16 data directories
    put(f, optionalAt, 0x20B, 2);
    put(f, optionalAt + 108, 16, 4);
    const std::size_t rsrcSize = 0x58 + version.size();
    put(f, optionalAt + 112 + 16, va, 4);
    put(f, optionalAt + 112 + 20, rsrcSize, 4);
    std::memcpy(&f[sectionAt], ".rsrc", 5);
    put(f, sectionAt + 8, rsrcSize, 4);
    put(f, sectionAt + 12, va, 4);
    put(f, sectionAt + 16, rsrcSize, 4);
    put(f, sectionAt + 20, rawAt, 4);
    const uint32_t levels[][2] = {{16, 0x80000018}, {1, 0x80000030}, {0x409, 0x48}};
    for (std::size_t level = 0; level < 3; ++level) {
        const std::size_t dir = rawAt + 0x18 * level;
        put(f, dir + 14, 1, 2);  // one id entry
        put(f, dir + 16, levels[level][0], 4);
        put(f, dir + 20, levels[level][1], 4);
    }
    put(f, rawAt + 0x48, va + 0x58, 4);
    put(f, rawAt + 0x4C, version.size(), 4);
    f.resize(rawAt + 0x58);
    return f + version;
}

// An ELF64 file with the null section, our section and the section-name table.
bytes_t elf_file(const bytes_t& version) {
    const bytes_t names = std::string("\0.qx.version\0.shstrtab\0", 23);
    const std::size_t dataAt = 64, namesAt = dataAt + version.size(), tableAt = (namesAt + names.size() + 7) & ~std::size_t{7};
    bytes_t f(dataAt, '\0');
    std::memcpy(&f[0], "\x7f" "ELF\x02\x01\x01", 7);
    put(f, 0x28, tableAt, 8);
    put(f, 0x3A, 64, 2);
    put(f, 0x3C, 3, 2);
    put(f, 0x3E, 2, 2);
    f += version + names;
    f.resize(tableAt + 3 * 64);
    const uint64_t sections[][4] = {{0, 0, 0, 0}, {1, 1, dataAt, version.size()}, {12, 3, namesAt, names.size()}};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t at = tableAt + 64 * i;
        put(f, at, sections[i][0], 4);       // name
        put(f, at + 4, sections[i][1], 4);   // type
        put(f, at + 24, sections[i][2], 8);  // offset
        put(f, at + 32, sections[i][3], 8);  // size
    }
    return f;
}

void variants(const bytes_t& seed, const replay_sink_ft& run) {
    run(seed);
    for (std::size_t length = 0; length < seed.size(); ++length) run(seed.substr(0, length));
    for (std::size_t at = 0; at < seed.size(); ++at)
        for (char value : {'\0', '\xFF'}) {
            bytes_t edited = seed;
            edited[at] = value;
            run(edited);
        }
}

}  // namespace

void replay_generated(const replay_sink_ft& run) {
    const bytes_t version = resource();
    variants(version, run);
    variants(pe_file(version), run);
    variants(elf_file(version), run);
}
