// Fuzz target of the settings-file reader: any bytes must parse without fault, a value set through
// the editor must read back (also after the text is written out and read again), and writing out
// a parsed text must be stable.
#include "profile_document.h"

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qx::support::profile_document_ct;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    profile_document_ct document(input);

    // Lookups with names taken from the input itself reach the section and key paths.
    const std::size_t cut = input.find('=');
    const std::string_view head = input.substr(0, cut == std::string_view::npos ? input.size() : cut);
    (void)document.get(head, head);
    (void)document.get("", "");

    const std::string once = document.text();
    fuzz_check(profile_document_ct(once).text() == once);

    const std::string value = "v" + std::to_string(size);
    document.set("Fuzz Section", "Key", &value);
    fuzz_check(document.get("fuzz section", "KEY") == value);
    profile_document_ct reread(document.text());
    fuzz_check(reread.get("FUZZ SECTION", "key") == value);
    reread.set("fuzz section", "key", nullptr);
    fuzz_check(!reread.get("Fuzz Section", "Key") || profile_document_ct(input).get("Fuzz Section", "Key").has_value());
    reread.remove_section("Fuzz Section");
    return 0;
}
