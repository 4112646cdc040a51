// Fuzz target of the --batch manifest: any bytes must read without fault; the CSV records, written
// back with every field quoted, must read back the same; every row the manifest reader keeps has
// an input, an output and at least one target.
#include "redact/batch_manifest.h"
#include "redact/csv_reader.h"

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool parse_csv(const std::string& text, std::vector<qx_redact::CsvRecord>* records, int* bad_line, std::string* why) {
    std::istringstream in(text);
    return qx_redact::read_csv_records(in, records, bad_line, why);
}

// Doubles each quote inside the field and wraps the whole in quotes, so commas and line ends stay
// data: a"b becomes "a""b", and an empty field becomes "".
std::string quoted(const std::string& field) {
    std::string out = "\"";
    for (char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void check_round_trip(const std::string& text) {
    std::vector<qx_redact::CsvRecord> records;
    int bad_line = 0;
    std::string why;
    if (!parse_csv(text, &records, &bad_line, &why)) {
        // A refusal has to name a line, counted from 1, and a reason; there are no records to
        // write back then.
        fuzz_check(bad_line >= 1 && !why.empty());
        return;
    }
    std::string written;
    int line = 0;
    for (const qx_redact::CsvRecord& r : records) {
        // Starting from 0, this demands a first line of at least 1 and strictly rising numbers
        // after it; gaps are allowed.
        fuzz_check(r.line > line && !r.fields.empty());
        line = r.line;
        for (size_t i = 0; i < r.fields.size(); ++i) written += (i > 0 ? "," : "") + quoted(r.fields[i]);
        written += "\n";
    }
    std::vector<qx_redact::CsvRecord> again;
    fuzz_check(parse_csv(written, &again, &bad_line, &why));
    fuzz_check(again.size() == records.size());
    // Only fields are compared, because rewriting can move a record to another line.
    for (size_t i = 0; i < again.size(); ++i) fuzz_check(again[i].fields == records[i].fields);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_round_trip(text);

    // Static, so one scratch file object serves every input of the process.
    static const fuzz_scratch_file_ct file(".csv");
    file.write(data, size);
    std::vector<qx_redact::ManifestRow> rows;
    std::vector<qx_redact::ManifestProblem> problems;
    const bool sound = qx_redact::read_manifest(file.path(), &rows, &problems);
    fuzz_check(sound == problems.empty());
    for (const qx_redact::ManifestRow& row : rows)
        fuzz_check(!row.input.empty() && !row.output.empty() && !row.targets.empty() && row.line >= 2);
    // With position 0, rfind matches only at the start, making this a prefix test.
    for (const qx_redact::ManifestProblem& p : problems) fuzz_check(p.message.rfind(file.path(), 0) == 0);
    return 0;
}
