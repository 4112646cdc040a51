/*
 * Splits a stream into records one character at a time, looking one character ahead. next()
 * gathers fields for as long as a comma follows, then takes the line break. read_field() passes a
 * field that opens with a quote to read_quoted(), and both leave the delimiter unread for next()
 * to judge. Characters come through peek() and take(), which give out the bytes held from the
 * start before the stream's own.
 */
#include "csv_reader.h"

namespace qx_redact {
namespace {

constexpr int kEnd = std::char_traits<char>::eof();

bool is_blank(int c) { return c == ' ' || c == '\t'; }

}  // namespace

CsvReader::CsvReader(std::istream& in) : m_in(in.rdbuf()) {
    // The bytes of a start that only begins like the mark are read again as text.
    static const std::string kByteOrderMark = "\xEF\xBB\xBF";
    // Stops at the first byte that differs, so m_held is a prefix of the mark: for EF BB 41 two
    // bytes are held and 41 stays in the stream.
    while (m_held.size() < kByteOrderMark.size() &&
           m_in->sgetc() == static_cast<unsigned char>(kByteOrderMark[m_held.size()]))
        m_held.push_back(static_cast<char>(m_in->sbumpc()));
    if (m_held == kByteOrderMark) m_held.clear();
}

int CsvReader::peek() {
    // The cast gives 0 to 255 as sgetc() does; a plain char could be negative and be taken for
    // kEnd.
    return m_held_at < m_held.size() ? static_cast<unsigned char>(m_held[m_held_at]) : m_in->sgetc();
}

int CsvReader::take() {
    return m_held_at < m_held.size() ? static_cast<unsigned char>(m_held[m_held_at++]) : m_in->sbumpc();
}

void CsvReader::skip_blanks() {
    while (is_blank(peek())) take();
}

bool CsvReader::at_field_end() {
    const int c = peek();
    return c == kEnd || c == ',' || c == '\n' || c == '\r';
}

// Takes the line break at the reader (LF, CRLF or a lone CR); false at the end of the input.
bool CsvReader::end_of_line() {
    const int c = take();
    if (c == kEnd) return false;
    if (c == '\r' && peek() == '\n') take();
    ++m_line;
    return true;
}

// Appends to `field`, so the caller passes an empty one.
bool CsvReader::read_field(std::string* field, bool* quoted, std::string* why) {
    skip_blanks();
    *quoted = peek() == '"';
    if (*quoted) return read_quoted(field, why);
    while (!at_field_end()) {
        const int c = take();
        if (c == '"') {
            *why = "a double quote inside an unquoted field (put the whole field in quotes and double the quote)";
            return false;
        }
        field->push_back(static_cast<char>(c));
    }
    while (!field->empty() && is_blank(field->back())) field->pop_back();
    return true;
}

bool CsvReader::read_quoted(std::string* field, std::string* why) {
    const int opened = m_line;
    take();
    for (;;) {
        const int c = take();
        if (c == kEnd) {
            // Reports the line of the opening quote, since by now m_line may be at the end of the
            // input.
            m_line = opened;
            *why = "a quoted field is never closed";
            return false;
        }
        if (c == '"') {
            // A quote followed by another stands for one and the field goes on: "a""b" gives a"b.
            if (peek() != '"') break;
            take();
        } else if (c == '\n') {
            // The CR of a CRLF is kept as data and not counted, so the pair counts as one line.
            ++m_line;
        }
        field->push_back(static_cast<char>(c));
    }
    skip_blanks();
    if (!at_field_end()) {
        *why = "text after the closing quote of a field";
        return false;
    }
    return true;
}

CsvStep CsvReader::next(CsvRecord* record, std::string* why) {
    while (!m_failed) {
        // Tested before a record starts, so a final line break does not add an empty record.
        if (peek() == kEnd) return CsvStep::end;
        record->line = m_line;
        record->fields.clear();
        // Ends up describing the last field, which matters when it is the only one: a line holding
        // just "" is a record, a blank line is not.
        bool quoted = false;
        for (;;) {
            std::string field;
            if (!read_field(&field, &quoted, why)) {
                // Later calls return malformed without reading on from the middle of a broken
                // record.
                m_failed = true;
                record->line = m_line;
                return CsvStep::malformed;
            }
            record->fields.push_back(std::move(field));
            if (peek() != ',') break;
            take();
        }
        // The result is not needed: if the last line has no break, the next peek() finds the end.
        end_of_line();
        // A line of nothing but blanks is no record.
        if (record->fields.size() > 1 || quoted || !record->fields.front().empty()) return CsvStep::record;
    }
    return CsvStep::malformed;
}

// Records read before a malformed one stay in `records`, and `bad_line` is set only in that case.
bool read_csv_records(std::istream& in, std::vector<CsvRecord>* records, int* bad_line, std::string* why) {
    CsvReader reader(in);
    CsvRecord record;
    CsvStep step;
    while ((step = reader.next(&record, why)) == CsvStep::record) records->push_back(std::move(record));
    if (step == CsvStep::malformed) *bad_line = record.line;
    return step == CsvStep::end;
}

}  // namespace qx_redact
