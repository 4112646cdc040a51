// Fuzz target of our telemetry footer reader: any bytes, taken as a footer of exactly their size,
// parse without a read past them; whatever parses keeps only known bits, writes one values line
// per names line, and comes back unchanged through Serialize and Parse.
#include <qx/codec/meta_names.h>
#include <qx/codec/std_meta_info.h>

#include "fuzz_support.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> footer(data, data + size);  // exactly the input, for the sanitizer
    qx_stdMetaInfo_ct meta;
    meta.SetFooterSize(static_cast<int>(std::min<size_t>(size, INT_MAX)));
    meta.Parse(nullptr, footer.empty() ? nullptr : footer.data());
    const StdMetaInfo_st parsed = meta.Values();
    fuzz_check((parsed.flags & ~uint32_t{QX_META_ALL}) == 0);
    fuzz_check(size >= QX_STD_META_BYTES || parsed.flags == 0);

    std::wostringstream values;
    meta.WriteValues(values);
    const std::wstring text = values.str();
    fuzz_check(std::count(text.begin(), text.end(), L'\n') == QX_META_NAME_LINES - 1);

    std::vector<uint8_t> written(QX_STD_META_BYTES);
    meta.SetFooterSize(QX_STD_META_BYTES);
    fuzz_check(meta.Serialize(nullptr, written.data()) == 0);
    qx_stdMetaInfo_ct reread;
    reread.SetFooterSize(QX_STD_META_BYTES);
    reread.Parse(nullptr, written.data());
    fuzz_check(std::memcmp(&reread.Values(), &parsed, sizeof parsed) == 0);
    return 0;
}
