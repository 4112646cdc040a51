// Records of a comma-separated file as spreadsheets write them (RFC 4180), read one at a time: a
// field in double quotes may hold commas, line breaks and doubled quotes ("") standing for one.
// Every CSV file the tool reads (the manifest, the boxes) goes through it.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace qx_redact {

struct CsvRecord {
    int line = 0;  // where the record starts, counted from 1
    std::vector<std::string> fields;
};

enum class CsvStep { record, end, malformed };

// Reads records from `in` (LF or CRLF between them; blank lines are skipped; a leading UTF-8
// byte-order mark is ignored). Spaces around an unquoted field are dropped, those inside quotes
// kept. Used by one thread; holds the stream, which must outlive it.
class CsvReader {
public:
    explicit CsvReader(std::istream& in);

    // The next record into `record`; `end` when the input has no more; `malformed` on a quote that
    // is never closed or stray text around one, with `why` and the line of the fault in
    // `record->line`. Nothing is read after a malformed record.
    CsvStep next(CsvRecord* record, std::string* why);

private:
    int peek();
    int take();
    void skip_blanks();
    bool at_field_end();
    bool read_field(std::string* field, bool* quoted, std::string* why);
    bool read_quoted(std::string* field, std::string* why);
    bool end_of_line();

    std::streambuf* m_in;
    std::string m_held;  // bytes read ahead at the start, given out before the stream's
    size_t m_held_at = 0;
    int m_line = 1;
    bool m_failed = false;
};

// Every record of `in`. False on a malformed one, with its line in `bad_line` and the reason.
bool read_csv_records(std::istream& in, std::vector<CsvRecord>* records, int* bad_line, std::string* why);

}  // namespace qx_redact
