/*
 * Builds PE libraries from resource-script text and locates the fields in them that tests want to
 * change. The script goes through windres to an object file and through ld to the library; its
 * bytes are then read into a vector, pe_layout and version_node give offsets into that vector, and
 * the put functions patch it before it is written back. Numbers are read and written low byte
 * first, through at(), so an offset outside the file throws std::out_of_range instead of touching
 * other memory.
 */
#include "pe_fixture.h"

#include <qx/support/process.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qx_test {

namespace {

uint16_t get_u16(const std::vector<uint8_t>& file, uint64_t offset) {
    return static_cast<uint16_t>(file.at(offset) | file.at(offset + 1) << 8);
}

// args[0] is both the program and its first argument, so the list must not be empty. A failed
// start, a run of over 60 seconds and a non-zero exit code all give false.
bool run(const std::vector<std::string>& args) {
    qx::support::child_process_ct tool;
    if (tool.start(args[0], args) != 0 || !tool.wait(60000)) return false;
    return tool.exitCode() == 0;
}

}  // namespace

bool pe_tools_available() { return QX_WINDRES[0] != 0 && QX_MINGW_LD[0] != 0; }

bool build_pe(const std::string& script, const std::string& path) {
    const std::string rc = path + ".rc", object = path + ".o";
    std::ofstream(rc) << script;
    // The host's C preprocessor is enough: the scripts include no Windows headers.
    return run({QX_WINDRES, "--preprocessor=cpp", "-i", rc, "-O", "coff", "-o", object}) &&
           run({QX_MINGW_LD, "--dll", "-e", "0", object, "-o", path});
}

uint32_t get_u32(const std::vector<uint8_t>& file, uint64_t offset) {
    return get_u16(file, offset) | static_cast<uint32_t>(get_u16(file, offset + 2)) << 16;
}

pe_layout_st pe_layout(const std::vector<uint8_t>& file) {
    pe_layout_st at;
    at.peHeader = get_u32(file, 0x3C);
    // The optional header follows the 4-byte signature and the 20-byte file header.
    const uint64_t optional = at.peHeader + 24;
    const bool plus = get_u16(file, optional) == 0x20B;
    // The data directories start 112 bytes into a PE32+ optional header and 96 into a PE32 one;
    // the resource entry is the third, at 8 bytes each.
    at.resourceDirectory = optional + (plus ? 112 : 96) + 2 * 8;
    const uint32_t rva = get_u32(file, at.resourceDirectory);
    const uint64_t sections = optional + get_u16(file, at.peHeader + 20);
    for (uint16_t i = 0; i < get_u16(file, at.peHeader + 6); ++i) {
        const uint64_t header = sections + 40u * i;
        const uint32_t va = get_u32(file, header + 12), raw = get_u32(file, header + 16);
        // The first test keeps the unsigned subtraction from wrapping. With va 0x3000 and raw
        // 0x400, an rva of 0x3010 lies in the section, 0x10 bytes after its file offset.
        if (rva >= va && rva - va < raw) {
            at.resourceSection = header;
            at.resourceRoot = get_u32(file, header + 20) + (rva - va);
        }
    }
    // Type 16, its id 1, its one language: each directory holds one entry right after its header.
    uint64_t directory = at.resourceRoot;
    // Skips the 16-byte directory header and the entry's 4-byte id. The top bit marks a
    // subdirectory and is masked off; offsets count from the resource root.
    for (int level = 0; level < 3; ++level)
        directory = at.resourceRoot + (get_u32(file, directory + 16 + 4) & 0x7FFFFFFF);
    at.versionDataEntry = directory;
    at.versionResource = version_node(file, "VS_VERSION_INFO", 0);
    return at;
}

uint64_t version_node(const std::vector<uint8_t>& file, const std::string& key, uint64_t from) {
    std::vector<uint8_t> utf16;
    for (char c : key) utf16.insert(utf16.end(), {static_cast<uint8_t>(c), 0});
    // The closing zero pair keeps a key from matching the start of a longer one.
    utf16.insert(utf16.end(), {0, 0});
    const auto found = std::search(file.begin() + static_cast<std::ptrdiff_t>(from), file.end(), utf16.begin(), utf16.end());
    EXPECT_NE(found, file.end()) << key;
    // Three 16-bit fields precede the key in a node, so the node starts 6 bytes earlier.
    return static_cast<uint64_t>(found - file.begin()) - 6;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   static_cast<std::streamsize>(bytes.size()));
}

void put_u16(std::vector<uint8_t>& file, uint64_t offset, uint16_t value) {
    file.at(offset) = static_cast<uint8_t>(value);
    file.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void put_u32(std::vector<uint8_t>& file, uint64_t offset, uint32_t value) {
    put_u16(file, offset, static_cast<uint16_t>(value));
    put_u16(file, offset + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace qx_test
