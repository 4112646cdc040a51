#include "boxes_csv.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

#include "track_result.h"

namespace qx_redact {
namespace {

constexpr int kMaxValue = 1 << 30;

std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        std::string f = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!f.empty() && (f.back() == '\r' || f.back() == ' ')) f.pop_back();
        while (!f.empty() && f.front() == ' ') f.erase(f.begin());
        fields.push_back(f);
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

bool whole_number(const std::string& text, int low, int* out) {
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || text.empty() || v < low || v > kMaxValue) return false;
    *out = v;
    return true;
}

}  // namespace

bool read_boxes_csv(const std::string& path, std::vector<GivenBox>* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot read the boxes file: " + std::strerror(errno);
        return false;
    }
    std::string line;
    if (!std::getline(in, line)) {
        *error = path + ": the boxes file is empty (it needs a header line: frame,target,x,y,w,h)";
        return false;
    }
    const std::vector<std::string> header = split_fields(line);
    static const std::array<const char*, 6> needed = {"frame", "target", "x", "y", "w", "h"};
    std::array<size_t, 6> column{};
    for (size_t k = 0; k < needed.size(); ++k) {
        size_t i = 0;
        while (i < header.size() && header[i] != needed[k]) ++i;
        if (i == header.size()) {
            *error = path + ":1: the header has no column '" + needed[k] + "' (it needs frame,target,x,y,w,h)";
            return false;
        }
        column[k] = i;
    }
    size_t result_column = 0;
    while (result_column < header.size() && header[result_column] != "result") ++result_column;

    for (int number = 2; std::getline(in, line); ++number) {
        if (line.find_first_not_of(" \r") == std::string::npos) continue;  // a blank line
        const std::vector<std::string> f = split_fields(line);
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
            if (needs_anchor(r)) continue;
        }
        std::array<int, 6> v{};
        for (size_t k = 0; k < needed.size(); ++k) {
            const int low = k == 1 || k >= 4 ? 1 : 0;  // targets count from 1; boxes have an area
            if (!whole_number(f[column[k]], low, &v[k])) {
                *error = where + "'" + f[column[k]] + "' is not a valid " + needed[k] + " (a whole number of " +
                         std::to_string(low) + " or more)";
                return false;
            }
        }
        out->push_back({v[0], v[1], {v[2], v[3], v[4], v[5]}, number});
    }
    if (in.bad()) {
        *error = path + ": reading the boxes file failed: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace qx_redact
