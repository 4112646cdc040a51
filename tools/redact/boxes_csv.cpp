/*
 * Reads the boxes file record by record through CsvReader, after the header has fixed where each
 * needed column sits, so the columns may come in any order. Each accepted row is appended to `out`
 * with its line number. The first error ends the reading, and boxes from earlier rows then stay in
 * `out`. A file with a header and no rows succeeds and adds nothing.
 */
#include "boxes_csv.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

#include "csv_reader.h"
#include "track_result.h"

namespace qx_redact {
namespace {

constexpr int kMaxValue = 1 << 30;

bool whole_number(const std::string& text, int low, int* out) {
    int v = 0;
    const char* end = text.data() + text.size();
    // from_chars takes neither leading spaces nor a plus sign, and the test of ptr refuses
    // leftovers such as those of 12px or 1.5.
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || text.empty() || v < low || v > kMaxValue) return false;
    *out = v;
    return true;
}

}  // namespace

bool read_boxes_csv(const std::string& path, std::vector<GivenBox>* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot read the boxes file: " + std::strerror(errno);
        return false;
    }
    CsvReader reader(in);
    CsvRecord record;
    std::string why;
    // Captures by reference, so it reports the line and reason of the latest reader.next().
    const auto malformed = [&] {
        *error = path + ":" + std::to_string(record.line) + ": " + why;
        return false;
    };
    const CsvStep first = reader.next(&record, &why);
    if (first == CsvStep::end) {
        *error = path + ": the boxes file is empty (it needs a header line: frame,target,x,y,w,h)";
        return false;
    }
    if (first == CsvStep::malformed) return malformed();
    const std::vector<std::string> header = std::move(record.fields);
    static const std::array<const char*, 6> needed = {"frame", "target", "x", "y", "w", "h"};
    std::array<size_t, 6> column{};
    for (size_t k = 0; k < needed.size(); ++k) {
        size_t i = 0;
        while (i < header.size() && header[i] != needed[k]) ++i;
        if (i == header.size()) {
            *error = path + ":" + std::to_string(record.line) + ": the header has no column '" + needed[k] +
                     "' (it needs frame,target,x,y,w,h)";
            return false;
        }
        column[k] = i;
    }
    // Ends as header.size() when there is no such column, which makes the test in the loop below
    // false for each row.
    size_t result_column = 0;
    while (result_column < header.size() && header[result_column] != "result") ++result_column;

    CsvStep step;
    while ((step = reader.next(&record, &why)) == CsvStep::record) {
        const std::vector<std::string>& f = record.fields;
        const int number = record.line;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (f.size() != header.size()) {
            *error = where + std::to_string(f.size()) + " fields where the header has " + std::to_string(header.size());
            return false;
        }
        if (result_column < f.size()) {
            TrackResult r;
            if (!parse_track_result(f[result_column], &r)) {
                *error = where + "unknown result '" + f[result_column] + "' (anchored, tracked, uncertain or lost)";
                return false;
            }
            // Skipped before the numbers are read, so a doubtful row may hold an unusable box
            // without failing the file.
            if (needs_anchor(r)) continue;
        }
        std::array<int, 6> v{};
        for (size_t k = 0; k < needed.size(); ++k) {
            // Frame, x and y may be 0; k = 1 is the target, k = 4 and 5 are w and h.
            const int low = k == 1 || k >= 4 ? 1 : 0;  // targets count from 1; boxes have an area
            if (!whole_number(f[column[k]], low, &v[k])) {
                *error = where + "'" + f[column[k]] + "' is not a valid " + needed[k] + " (a whole number of " +
                         std::to_string(low) + " or more)";
                return false;
            }
        }
        out->push_back({v[0], v[1], {v[2], v[3], v[4], v[5]}, number});
    }
    return step == CsvStep::end || malformed();
}

}  // namespace qx_redact
