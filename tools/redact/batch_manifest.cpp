/*
 * Turns a manifest into rows in stages that each need the one before: the file is read into
 * records, the header is mapped to field positions, then each later record becomes a row. A
 * failure in the first two stages ends the reading, because nothing after it could be interpreted.
 * A bad row is reported and skipped, so one pass also collects the mistakes of the rows after it.
 * The videos themselves are not looked at here.
 */
#include "batch_manifest.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "csv_reader.h"
#include "exit_codes.h"

namespace qx_redact {
namespace {

namespace fs = std::filesystem;

// Equals 67,108,864 bytes; shifted back by 20 it gives the 64 of the error message. A file of
// exactly this size is still accepted.
constexpr std::uintmax_t kMaxManifestBytes = 64u << 20;  // a million rows of long paths fit well
constexpr const char* kTargetSeparators = " \t;";

enum Column : size_t { kInput, kOutput, kTargets, kColumns };
constexpr std::array<const char*, kColumns> kColumnNames = {"input", "output", "targets"};

// Every record of the manifest. False with the reason, and the line when a record is malformed.
bool read_records(const std::string& path, std::vector<CsvRecord>* records, int* bad_line, std::string* why) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        *why = path + ": cannot read the manifest: " + ec.message();
        return false;
    }
    if (size > kMaxManifestBytes) {
        *why = path + ": the manifest is larger than " + std::to_string(kMaxManifestBytes >> 20) + " MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = path + ": cannot read the manifest: " + std::strerror(errno);
        return false;
    }
    return read_csv_records(in, records, bad_line, why);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Which field holds each column; false with a reason on a header that lacks one or names another.
bool map_header(const std::vector<std::string>& header, std::array<size_t, kColumns>* where, std::string* why) {
    where->fill(header.size());
    // header.size() marks a column not found yet, as no field can have that index. The header
    // targets,input,output gives {1, 2, 0}.
    for (size_t i = 0; i < header.size(); ++i) {
        size_t k = 0;
        while (k < kColumns && lower(header[i]) != kColumnNames[k]) ++k;
        // The test of k comes first so that an unknown name does not index `where` past its end;
        // the second part catches a column named twice.
        if (k == kColumns || (*where)[k] != header.size()) {
            *why = "the header names '" + header[i] + "'; it wants the columns input,output,targets once each";
            return false;
        }
        (*where)[k] = i;
    }
    for (size_t k = 0; k < kColumns; ++k)
        if ((*where)[k] == header.size()) {
            *why = "the header has no column '" + std::string(kColumnNames[k]) + "' (it wants input,output,targets)";
            return false;
        }
    return true;
}

std::string from_folder(const fs::path& folder, const std::string& path) {
    // A manifest named without a folder gives an empty `folder`, which leaves the path relative to
    // the current directory.
    return fs::path(path).is_absolute() ? path : (folder / path).string();
}

bool parse_targets(const std::string& text, std::vector<TargetSpec>* out, std::string* why) {
    size_t at = 0;
    while ((at = text.find_first_not_of(kTargetSeparators, at)) != std::string::npos) {
        // The last target may have no separator after it, so npos is brought down to the text's
        // length. In 100,80,64,64;10,20,30,40 the first target ends at 12 and the second starts at
        // 13.
        const size_t end = std::min(text.find_first_of(kTargetSeparators, at), text.size());
        const std::string one = text.substr(at, end - at);
        TargetSpec t;
        std::string reason;
        if (!parse_target(one, &t, &reason)) {
            *why = "target '" + one + "': " + reason;
            return false;
        }
        out->push_back(t);
        at = end;
    }
    // `out` must come in empty for this test to notice a field without targets.
    if (out->empty()) *why = "no target given (e.g. 100,80,64,64; several separated by spaces or ';')";
    return !out->empty();
}

}  // namespace

bool read_manifest(const std::string& path, std::vector<ManifestRow>* rows, std::vector<ManifestProblem>* problems) {
    const auto problem = [&](int line, const std::string& why) {
        problems->push_back({line, kExitUsage, path + (line > 0 ? ":" + std::to_string(line) : "") + ": " + why});
    };
    std::string why;
    std::vector<CsvRecord> records;
    int bad_line = 0;
    if (!read_records(path, &records, &bad_line, &why)) {
        // The reasons read_records() makes itself already begin with the path, so going through
        // problem() would name it twice.
        if (bad_line > 0) problem(bad_line, why);
        else problems->push_back({0, kExitUsage, why});
        return false;
    }
    if (records.empty()) {
        problem(0, "the manifest is empty (it wants a header line input,output,targets)");
        return false;
    }
    std::array<size_t, kColumns> column{};
    if (!map_header(records.front().fields, &column, &why)) {
        problem(records.front().line, why);
        return false;
    }
    if (records.size() == 1) {
        problem(0, "the manifest has no rows after its header");
        return false;
    }
    const fs::path folder = fs::path(path).parent_path();
    // `problems` may hold entries from before, so success is judged by whether this loop added
    // some.
    const size_t before = problems->size();
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        // map_header() accepted exactly kColumns fields, so this check makes the indexes in
        // `column` valid for the record.
        if (rec.fields.size() != kColumns) {
            problem(rec.line, std::to_string(rec.fields.size()) + " fields where the header has " +
                                  std::to_string(kColumns) + " (quote a field that holds a comma)");
            continue;
        }
        ManifestRow row;
        row.line = rec.line;
        const std::string& input = rec.fields[column[kInput]];
        const std::string& output = rec.fields[column[kOutput]];
        if (input.empty() || output.empty()) {
            problem(rec.line, input.empty() ? "no input given" : "no output given");
            continue;
        }
        if (!parse_targets(rec.fields[column[kTargets]], &row.targets, &why)) {
            problem(rec.line, why);
            continue;
        }
        row.input = from_folder(folder, input);
        row.output = from_folder(folder, output);
        rows->push_back(std::move(row));
    }
    return problems->size() == before;
}

}  // namespace qx_redact
