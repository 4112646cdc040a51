/*
 * Turns the tool's CSV output into a map from frame number to row for one target. The first record
 * gives the column names, and each later cell is looked up through that name-to-index map, so
 * column order does not matter. Rows of other targets are passed over, and the first fault in a
 * wanted row ends the read with a message carrying its line.
 */
#include "tracking_set_tracks_csv.h"

#include <fstream>
#include <vector>

#include "redact/csv_reader.h"

namespace tracking_set {
namespace {

// The whole cell must be used up: "12px" converts to 12 but uses 2 of 4 characters, so it fails.
// Empty and out-of-range cells make std::stoi throw, which also ends as false.
bool to_int(const std::string& s, int* v) {
    try {
        size_t used = 0;
        *v = std::stoi(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

bool to_double(const std::string& s, double* v) {
    try {
        size_t used = 0;
        *v = std::stod(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool read_tracks(const std::string& path, int targetId, std::map<int, TrackRow>* rows, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot read the tracks file";
        return false;
    }
    qx_redact::CsvReader reader(in);
    qx_redact::CsvRecord record;
    std::string why;
    qx_redact::CsvStep step = reader.next(&record, &why);
    if (step == qx_redact::CsvStep::end) {
        *error = path + ": empty tracks file";
        return false;
    }
    // Takes record by reference, so the line number is that of the record read last. It returns
    // false so that callers can report and leave in one statement.
    const auto bad = [&](const std::string& what) {
        *error = path + ": line " + std::to_string(record.line) + ": " + what;
        return false;
    };
    if (step == qx_redact::CsvStep::malformed) return bad(why);
    std::map<std::string, size_t> column;
    const std::vector<std::string> names = std::move(record.fields);
    // If a name occurs twice, the later column wins.
    for (size_t i = 0; i < names.size(); ++i) column[names[i]] = i;
    for (const char* needed : {"frame", "x", "y", "w", "h", "result"}) {
        if (!column.count(needed)) return bad(std::string("no column '") + needed + "'");
    }
    // The cover counts only when all four columns are there; with fewer, the box stands in for it.
    const bool hasCover = column.count("cover_x") && column.count("cover_y") && column.count("cover_w") &&
                          column.count("cover_h");
    rows->clear();
    while ((step = reader.next(&record, &why)) == qx_redact::CsvStep::record) {
        const std::vector<std::string>& cells = record.fields;
        if (cells.size() != names.size()) return bad("expected " + std::to_string(names.size()) + " fields");
        const auto integer = [&](const char* name, int* v) { return to_int(cells[column.at(name)], v); };
        // Without a target column each row counts as target 1, so asking for another id then gives
        // an empty map and still succeeds.
        int id = 1;
        if (column.count("target") && !integer("target", &id)) return bad("target is not a number");
        // Skipped before the other cells are parsed, so a bad number in another target's row does
        // not fail this read.
        if (id != targetId) continue;
        int frame = 0;
        TrackRow r;
        if (!integer("frame", &frame) || !integer("x", &r.box.x) || !integer("y", &r.box.y) ||
            !integer("w", &r.box.width) || !integer("h", &r.box.height)) {
            return bad("frame, x, y, w and h must be whole numbers");
        }
        r.cover = r.box;
        if (hasCover && (!integer("cover_x", &r.cover.x) || !integer("cover_y", &r.cover.y) ||
                         !integer("cover_w", &r.cover.width) || !integer("cover_h", &r.cover.height))) {
            return bad("cover_x, cover_y, cover_w and cover_h must be whole numbers");
        }
        // An empty cell is allowed and leaves the confidence at -1.
        if (column.count("confidence") && !cells[column.at("confidence")].empty() &&
            !to_double(cells[column.at("confidence")], &r.confidence)) {
            return bad("confidence is not a number");
        }
        r.result = cells[column.at("result")];
        if (rows->count(frame)) return bad("a second row for frame " + std::to_string(frame));
        (*rows)[frame] = r;
    }
    // The loop ends on the end of the file or on a malformed record. In the second case bad()
    // fills the message and makes the result false; rows then keeps what was read before it.
    return step == qx_redact::CsvStep::end || bad(why);
}

}  // namespace tracking_set
