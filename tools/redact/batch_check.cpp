#include "batch_check.h"

#include <filesystem>
#include <map>

#include "exit_codes.h"
#include "redact_run.h"

namespace qx_redact {
namespace {

namespace fs = std::filesystem;

// One name for a file however it is written: absolute, with the links of the folders that exist
// resolved (a link to a file resolves to the file).
std::string file_key(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    return (ec ? absolute.lexically_normal() : resolved).string();
}

}  // namespace

RedactOptions row_options(const RedactOptions& common, const ManifestRow& row) {
    RedactOptions o = common;
    o.input = row.input;
    o.output = row.output;
    o.targets = row.targets;
    return o;
}

std::vector<ManifestProblem> check_rows(const std::string& manifest, const std::vector<ManifestRow>& rows,
                                        const RedactOptions& common, int only) {
    std::vector<ManifestProblem> problems;
    const auto where = [&](const ManifestRow& row) { return manifest + ":" + std::to_string(row.line) + ": "; };
    std::map<std::string, int> input_lines;
    for (const ManifestRow& row : rows) input_lines.emplace(file_key(row.input), row.line);
    std::map<std::string, int> output_lines;
    for (size_t r = 0; r < rows.size(); ++r) {
        const ManifestRow& row = rows[r];
        const std::string key = file_key(row.output);
        if (const auto in = input_lines.find(key); in != input_lines.end() && in->second != row.line)
            problems.push_back({row.line, kExitOutputUnwritable,
                                where(row) + "output " + row.output + " is the input of line " +
                                    std::to_string(in->second) + "; give another name"});
        if (const auto [out, fresh] = output_lines.emplace(key, row.line); !fresh)
            problems.push_back({row.line, kExitUsage,
                                where(row) + "output " + row.output + " is also the output of line " +
                                    std::to_string(out->second) + "; give each row its own"});
        if (only != 0 && static_cast<size_t>(only) != r + 1) continue;
        if (auto f = check_run_paths(row_options(common, row))) {
            problems.push_back({row.line, f->code, where(row) + f->message});
            continue;
        }
        // A single run finds this only once it starts writing, which in a batch is after the rows
        // before it have run.
        std::error_code ec;
        const fs::path folder = fs::path(row.output).parent_path();
        if (!folder.empty() && !fs::is_directory(folder, ec))
            problems.push_back({row.line, kExitOutputUnwritable,
                                where(row) + row.output + ": its folder " + folder.string() + " does not exist"});
    }
    return problems;
}

}  // namespace qx_redact
