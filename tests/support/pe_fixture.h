// PE files with a version resource, built at test time from a resource script with mingw-w64's
// windres and ld, and the offsets of the fields that the hostile cases edit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx_test {

// True when windres and ld were found when the tests were configured.
bool pe_tools_available();

// Compiles `script` (resource-script text) into a PE library file at `path`; false (with the
// tools' output in the test log) when that failed.
bool build_pe(const std::string& script, const std::string& path);

// Where a built PE file keeps what the version reader walks through, as file offsets.
struct pe_layout_st {
    uint64_t peHeader = 0;           // the "PE\0\0" signature
    uint64_t resourceDirectory = 0;  // the resource data-directory entry (RVA, size)
    uint64_t resourceSection = 0;    // the section header holding the resources
    uint64_t resourceRoot = 0;       // the root of the resource directory
    uint64_t versionDataEntry = 0;   // the data entry of the version resource (RVA, size)
    uint64_t versionResource = 0;    // the VS_VERSIONINFO itself
};

// Finds those offsets in the bytes of a built PE file (whose resources hold only the version).
pe_layout_st pe_layout(const std::vector<uint8_t>& file);

// Offset of the version-resource node whose key is `key`, searched from `from`.
uint64_t version_node(const std::vector<uint8_t>& file, const std::string& key, uint64_t from);

std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
void put_u16(std::vector<uint8_t>& file, uint64_t offset, uint16_t value);
void put_u32(std::vector<uint8_t>& file, uint64_t offset, uint32_t value);
uint32_t get_u32(const std::vector<uint8_t>& file, uint64_t offset);

}  // namespace qx_test
