// Finding the bytes of a version resource in an executable or library file, without loading it:
// the resource (type 16, id 1) of a PE file, or the ".qx.version" section of an ELF file, which
// our own libraries and programs carry in the same format.
#pragma once

#include "platform/byte_source.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qx::support {

// The name of the ELF section that holds our own version resource.
inline constexpr char kVersionSectionName[] = ".qx.version";

// The resource's bytes (at most 64 KiB, the most its 16-bit length can cover), or empty when the
// file is neither PE nor ELF, has no version resource, or any offset, size or RVA on the way to
// it points outside the file or its section.
std::optional<std::vector<uint8_t>> find_pe_version_resource(const byte_source_it& file);
std::optional<std::vector<uint8_t>> find_elf_version_section(const byte_source_it& file);
std::optional<std::vector<uint8_t>> find_version_resource(const byte_source_it& file);

// How many bytes of a resource are ever looked at.
inline constexpr uint64_t kVersionResourceReadLimit = 0xFFFF;

}  // namespace qx::support
