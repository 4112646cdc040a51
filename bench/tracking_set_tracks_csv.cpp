#include "tracking_set_tracks_csv.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace tracking_set {
namespace {

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) out.push_back(cell);
    if (!line.empty() && line.back() == ',') out.emplace_back();
    return out;
}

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
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot read the tracks file";
        return false;
    }
    std::string line;
    if (!std::getline(in, line)) {
        *error = path + ": empty tracks file";
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::map<std::string, size_t> column;
    const auto names = split(line);
    for (size_t i = 0; i < names.size(); ++i) column[names[i]] = i;
    for (const char* needed : {"frame", "x", "y", "w", "h", "result"}) {
        if (!column.count(needed)) {
            *error = path + ": line 1: no column '" + needed + "'";
            return false;
        }
    }
    const bool hasCover = column.count("cover_x") && column.count("cover_y") && column.count("cover_w") &&
                          column.count("cover_h");
    rows->clear();
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto cells = split(line);
        const auto bad = [&](const std::string& why) {
            *error = path + ": line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (cells.size() != names.size()) return bad("expected " + std::to_string(names.size()) + " fields");
        const auto integer = [&](const char* name, int* v) { return to_int(cells[column.at(name)], v); };
        int id = 1;
        if (column.count("target") && !integer("target", &id)) return bad("target is not a number");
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
        if (column.count("confidence") && !cells[column.at("confidence")].empty() &&
            !to_double(cells[column.at("confidence")], &r.confidence)) {
            return bad("confidence is not a number");
        }
        r.result = cells[column.at("result")];
        if (rows->count(frame)) return bad("a second row for frame " + std::to_string(frame));
        (*rows)[frame] = r;
    }
    return true;
}

}  // namespace tracking_set
