// Fuzz target of the version reader: any bytes, taken as a whole file (PE or ELF) and as a bare
// version resource, must be refused or parsed without a read outside them; what parses must
// answer every lookup the version functions make.
#include "version_locate.h"
#include "version_resource.h"

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace {

using namespace qx::support;

void query_everything(const version_resource_ct& resource) {
    const auto table = resource.translations();
    fuzz_check(!table || !table->empty());
    if (table)
        for (const version_translation_st& t : *table) {
            wchar_t language[9];
            std::swprintf(language, 9, L"%04X%04X", t.language, t.codePage);
            (void)resource.text(std::wstring(L"\\StringFileInfo\\") + language + L"\\ProductName");
        }
    for (const wchar_t* path : {L"\\", L"", L"\\\\", L"\\StringFileInfo", L"\\StringFileInfo\\040904B0\\FileVersion",
                                L"\\VarFileInfo\\Translation"})
        (void)resource.text(path);
}

void parse_and_query(std::span<const uint8_t> bytes) {
    if (const auto resource = version_resource_ct::parse(bytes)) query_everything(*resource);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const memory_source_ct file(bytes);
    if (const auto found = find_version_resource(file)) {
        fuzz_check(found->size() <= kVersionResourceReadLimit && !found->empty());
        parse_and_query(*found);
    }
    parse_and_query(bytes);
    return 0;
}
