#include "csv_reader.h"

namespace qx_redact {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Reads one record from text[at], ending after its line break; counts the lines it crosses. Used by
// one thread.
class RecordReader {
public:
    RecordReader(const std::string& text, size_t at, int line) : m_text(text), m_at(at), m_line(line) {}

    bool read(std::vector<std::string>* fields, std::string* why) {
        for (;;) {
            std::string field;
            if (!read_field(&field, why)) return false;
            fields->push_back(std::move(field));
            if (m_at >= m_text.size()) return true;
            const char c = m_text[m_at++];
            if (c == ',') continue;
            if (c == '\r' && m_at < m_text.size() && m_text[m_at] == '\n') ++m_at;
            ++m_line;
            return true;
        }
    }

    size_t at() const { return m_at; }
    int line() const { return m_line; }

private:
    bool at_field_end() const {
        return m_at >= m_text.size() || m_text[m_at] == ',' || m_text[m_at] == '\n' || m_text[m_at] == '\r';
    }

    void skip_blanks() {
        while (m_at < m_text.size() && is_blank(m_text[m_at])) ++m_at;
    }

    bool read_field(std::string* field, std::string* why) {
        skip_blanks();
        if (m_at < m_text.size() && m_text[m_at] == '"') return read_quoted(field, why);
        const size_t start = m_at;
        while (!at_field_end()) {
            if (m_text[m_at] == '"') {
                *why = "a double quote inside an unquoted field (put the whole field in quotes and double the quote)";
                return false;
            }
            ++m_at;
        }
        size_t end = m_at;
        while (end > start && is_blank(m_text[end - 1])) --end;
        field->assign(m_text, start, end - start);
        return true;
    }

    bool read_quoted(std::string* field, std::string* why) {
        const int opened = m_line;
        ++m_at;
        for (;;) {
            if (m_at >= m_text.size()) {
                m_line = opened;
                *why = "a quoted field is never closed";
                return false;
            }
            const char c = m_text[m_at++];
            if (c == '"') {
                if (m_at < m_text.size() && m_text[m_at] == '"') {
                    field->push_back('"');
                    ++m_at;
                    continue;
                }
                break;
            }
            if (c == '\n') ++m_line;
            field->push_back(c);
        }
        skip_blanks();
        if (!at_field_end()) {
            *why = "text after the closing quote of a field";
            return false;
        }
        return true;
    }

    const std::string& m_text;
    size_t m_at;
    int m_line;
};

}  // namespace

bool parse_csv(const std::string& text, std::vector<CsvRecord>* records, int* bad_line, std::string* why) {
    static const std::string kByteOrderMark = "\xEF\xBB\xBF";
    size_t at = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
    int line = 1;
    while (at < text.size()) {
        const size_t blank_end = text.find_first_not_of(" \t\r", at);
        if (blank_end == std::string::npos) break;
        if (text[blank_end] == '\n') {  // a blank line
            at = blank_end + 1;
            ++line;
            continue;
        }
        RecordReader reader(text, at, line);
        CsvRecord record;
        record.line = line;
        if (!reader.read(&record.fields, why)) {
            *bad_line = reader.line();
            return false;
        }
        records->push_back(std::move(record));
        at = reader.at();
        line = reader.line();
    }
    return true;
}

}  // namespace qx_redact
