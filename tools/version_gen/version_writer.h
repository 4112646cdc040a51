// Writing a version resource (VS_VERSIONINFO) in the published format: the fixed file info, one
// string table and a translation table of one entry.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qx::version_gen {

struct version_fields_st {
    uint16_t fileVersion[4] = {};
    uint16_t productVersion[4] = {};
    uint32_t fileType = 0;                // 1 program, 2 library
    uint16_t language = 0x0409;           // of the string table and the translation entry
    uint16_t codePage = 0x04B0;
    std::vector<std::pair<std::string, std::string>> strings;  // name, value (ASCII or UTF-8)
};

inline constexpr uint32_t kFileTypeProgram = 1;
inline constexpr uint32_t kFileTypeLibrary = 2;

std::vector<uint8_t> write_version_resource(const version_fields_st& fields);

}  // namespace qx::version_gen
