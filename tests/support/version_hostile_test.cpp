// Hostile PE files, each a built fixture with one field edited: every one is refused with its
// code, and under AddressSanitizer no read leaves the file's bytes.
#include <qx/support/version.h>

#include "pe_fixture.h"
#include "version_scripts.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace {

using namespace qx_test;

// Lies far outside the result codes, so it can't be mistaken for one.
constexpr int kNoHandle = INT_MIN;  // the edit leaves no version resource to load

// One edit with its expected results. The edit gets a fresh copy of the file and the offsets
// measured in the unedited fixture.
struct hostile_st {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const pe_layout_st&)> edit;
    int query;  // QXL_QueryVersionInfo of the product name, or kNoHandle
    int lcp;    // QXL_QueryVersionInfoLCP of the product name (for a handle)
};

// The first case changes nothing and proves that the fixture itself gives 0 and two languages;
// without it a refusal could come from a bad fixture. The other edits go inwards: file and section
// headers, the resource directory, then the nodes of the version resource.
const hostile_st kCases[] = {
    {"unchanged", [](auto&, auto&) {}, 0, 2},
    {"truncated_in_the_resources", [](auto& f, auto& at) { f.resize(at.resourceRoot + 20); }, kNoHandle, 0},
    {"truncated_in_the_headers", [](auto& f, auto& at) { f.resize(at.peHeader + 30); }, kNoHandle, 0},
    {"pe_header_past_the_end", [](auto& f, auto&) { put_u32(f, 0x3C, static_cast<uint32_t>(f.size()) + 64); }, kNoHandle, 0},
    {"pe_header_offset_wraps", [](auto& f, auto&) { put_u32(f, 0x3C, 0xFFFFFFFE); }, kNoHandle, 0},
    {"resource_rva_past_every_section", [](auto& f, auto& at) { put_u32(f, at.resourceDirectory, 0x7FFFFFF0); }, kNoHandle, 0},
    {"resource_size_zero", [](auto& f, auto& at) { put_u32(f, at.resourceDirectory + 4, 0); }, kNoHandle, 0},
    {"section_raw_data_past_the_end", [](auto& f, auto& at) { put_u32(f, at.resourceSection + 20, 0xFFFFFF00); }, kNoHandle, 0},
    {"section_raw_size_overflows", [](auto& f, auto& at) {
         // Size and file offset add up to 0x1FFFFEFFF. In 32 bits the sum would wrap to
         // 0xFFFFEFFF, so the bounds check needs wider arithmetic.
         put_u32(f, at.resourceSection + 16, 0xFFFFFFFF);
         put_u32(f, at.resourceSection + 20, 0xFFFFF000);
     }, kNoHandle, 0},
    {"section_count_past_the_end", [](auto& f, auto& at) { put_u16(f, at.peHeader + 6, 0xFFFF); }, kNoHandle, 0},
    {"type_directory_loops_to_the_root", [](auto& f, auto& at) { put_u32(f, at.resourceRoot + 20, 0x80000000); }, kNoHandle, 0},
    {"language_entry_is_a_directory", [](auto& f, auto& at) {
         // the language level points back at the root: a directory where data must be
         const uint64_t names = at.resourceRoot + (get_u32(f, at.resourceRoot + 20) & 0x7FFFFFFF);
         // A directory has a 16-byte header, and the offset field of its first entry lies 4 bytes
         // further, hence + 20. The top bit marks a subdirectory and is masked off to get the
         // offset.
         const uint64_t languages = at.resourceRoot + (get_u32(f, names + 20) & 0x7FFFFFFF);
         // Top bit set and offset 0: a subdirectory that is the root itself.
         put_u32(f, languages + 20, 0x80000000);
     }, kNoHandle, 0},
    {"entry_counts_overflow_the_directory", [](auto& f, auto& at) { put_u32(f, at.resourceRoot + 12, 0xFFFFFFFF); }, kNoHandle, 0},
    {"directory_offset_past_the_resources", [](auto& f, auto& at) { put_u32(f, at.resourceRoot + 20, 0xFFFFFFFF); }, kNoHandle, 0},
    {"data_rva_past_the_end", [](auto& f, auto& at) { put_u32(f, at.versionDataEntry, 0xFFFFFFF0); }, kNoHandle, 0},
    {"data_size_overflows", [](auto& f, auto& at) { put_u32(f, at.versionDataEntry + 4, 0xFFFFFFFF); }, kNoHandle, 0},
    {"data_size_zero", [](auto& f, auto& at) { put_u32(f, at.versionDataEntry + 4, 0); }, kNoHandle, 0},
    {"resource_length_past_its_data", [](auto& f, auto& at) { put_u16(f, at.versionResource, 0xFFFF); }, -124, -3},
    {"resource_length_too_small", [](auto& f, auto& at) { put_u16(f, at.versionResource, 3); }, -124, -3},
    {"fixed_info_signature_wrong", [](auto& f, auto& at) { put_u32(f, at.versionResource + 40, 0x12345678); }, -124, -3},
    {"child_length_past_its_parent", [](auto& f, auto& at) {
         // The first 16 bits of a node are its length. 0xFFF0 is 65520 bytes, far more than the
         // parent holds.
         put_u16(f, version_node(f, "StringFileInfo", at.versionResource), 0xFFF0);
     }, -124, -3},
    {"key_without_its_end", [](auto& f, auto& at) {
         const uint64_t node = version_node(f, "ProductName", at.versionResource);
         // A 6-byte header and 4 bytes of key leave room for "Pr" and no terminator.
         put_u16(f, node, 6 + 4);  // the node ends inside its key
     }, -124, -3},
    {"binary_value_past_its_node", [](auto& f, auto& at) {
         // The value length follows the node length, hence + 2. A binary value that runs past its
         // node is refused, while the text value in the next case is cut.
         put_u16(f, version_node(f, "Translation", at.versionResource) + 2, 0x4000);
     }, -124, -3},
    {"text_value_longer_than_its_node", [](auto& f, auto& at) {
         // cut to what the node holds: still found
         put_u16(f, version_node(f, "ProductName", at.versionResource) + 2, 0x7FFF);
     }, 0, 2},
    {"zero_length_value", [](auto& f, auto& at) {
         // A value length of 0 counts as a missing value, -160. The other language still has its
         // name, so the second query finds 1.
         put_u16(f, version_node(f, "ProductName", at.versionResource) + 2, 0);
     }, -160, 1},
    {"translation_without_entries", [](auto& f, auto& at) {
         const uint64_t node = version_node(f, "Translation", at.versionResource);
         // An entry has 4 bytes, language and code page, so 2 bytes hold none. The plain query
         // falls back to the user's language and succeeds; the query over all translations has
         // nothing to walk and gives -4.
         put_u16(f, node + 2, 2);  // half an entry
     }, 0, -4},
};

TEST(HostileVersionResources, AreRefusedWithTheirCodes) {
    if (!pe_tools_available()) GTEST_SKIP() << "mingw-w64 windres and ld are not installed";
    setenv("LANG", "C", 1);  // two translations: the query takes the English table
    ASSERT_TRUE(build_pe(kTwoLanguages, "fixture.dll"));
    // Built and measured once. Each case edits its own copy, so no edit reaches the next case.
    const std::vector<uint8_t> fixture = read_bytes("fixture.dll");
    const pe_layout_st layout = pe_layout(fixture);
    for (const hostile_st& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = fixture;
        c.edit(file, layout);
        const std::string path = std::string(c.name) + ".dll";
        write_bytes(path, file);
        const std::wstring wpath(path.begin(), path.end());
        qxl_versionInfo_st* info = QXL_LoadVersionInfo(wpath.c_str());
        wchar_t buffer[128];
        if (c.query == kNoHandle) {
            EXPECT_EQ(info, nullptr);
            EXPECT_EQ(QXL_GetVersionInfo(wpath.c_str(), buffer, 128, nullptr, nullptr), -1);
            // The handle is null here, so this also requires that freeing null is harmless.
            QXL_FreeVersionInfo(info);
            continue;
        }
        ASSERT_NE(info, nullptr);
        // A handle is given even for a damaged version block; the damage shows in the queries. The
        // buffer has room for both languages, so no code here comes from a short buffer.
        EXPECT_EQ(QXL_QueryVersionInfo(info, QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), buffer, 128), c.query);
        EXPECT_EQ(QXL_QueryVersionInfoLCP(info, QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), buffer, 128), c.lcp);
        QXL_FreeVersionInfo(info);
    }
}

}  // namespace
