// Records of a comma-separated file as spreadsheets write them (RFC 4180): a field in double
// quotes may hold commas, line breaks and doubled quotes ("") standing for one.
#pragma once

#include <string>
#include <vector>

namespace qx_redact {

struct CsvRecord {
    int line = 0;  // where the record starts, counted from 1
    std::vector<std::string> fields;
};

// Splits `text` into records (LF or CRLF between them; blank lines are skipped; a leading UTF-8
// byte-order mark is ignored). Spaces around an unquoted field are dropped, those inside quotes
// kept. False with the line and the reason on a quote that is never closed or stray text around one.
bool parse_csv(const std::string& text, std::vector<CsvRecord>* records, int* bad_line, std::string* why);

}  // namespace qx_redact
