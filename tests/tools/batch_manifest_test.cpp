// The manifest of --batch: CSV records as spreadsheets write them, then rows with their paths
// taken from the manifest's folder and their targets parsed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "redact/csv_reader.h"
#include "redact/batch_manifest.h"

namespace qx_redact {
namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::string>;

TEST(RedactBatchCsv, QuotedFieldsKeepCommasQuotesAndLineBreaks) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::pair<int, Fields>> records;  // line, fields
    } cases[] = {
        {"plain", "a,b,c\n", {{1, {"a", "b", "c"}}}},
        {"no final line break", "a,b\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"comma in quotes", "\"x,1.mp4\",o.mp4,\"1,2,3,4\"\n", {{1, {"x,1.mp4", "o.mp4", "1,2,3,4"}}}},
        {"doubled quote", "\"say \"\"hi\"\".mp4\",o\n", {{1, {"say \"hi\".mp4", "o"}}}},
        {"line break in quotes moves the next line on",
         "\"two\nlines.mp4\",o\nnext,o2\n",
         {{1, {"two\nlines.mp4", "o"}}, {3, {"next", "o2"}}}},
        {"CRLF, blank lines and a byte-order mark",
         "\xEF\xBB\xBFh1,h2\r\n\r\n  \r\na,b\r\n",
         {{1, {"h1", "h2"}}, {4, {"a", "b"}}}},
        {"a start only like a byte-order mark is text", "\xEF\xBBx,b\n", {{1, {"\xEF\xBBx", "b"}}}},
        {"spaces dropped around a field, kept in quotes", "  a , \" b \" ,c\t\n", {{1, {"a", " b ", "c"}}}},
        {"empty fields", "a,,\n,\n", {{1, {"a", "", ""}}, {2, {"", ""}}}},
    };
    for (const auto& c : cases) {
        std::vector<CsvRecord> records;
        int bad_line = 0;
        std::string why;
        std::istringstream in(c.text);
        ASSERT_TRUE(read_csv_records(in, &records, &bad_line, &why)) << c.name << ": " << why;
        // The sizes must match before the loop, which indexes the expected records by the position
        // of the actual ones.
        ASSERT_EQ(records.size(), c.records.size()) << c.name;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].line, c.records[i].first) << c.name << ", record " << i;
            EXPECT_EQ(records[i].fields, c.records[i].second) << c.name << ", record " << i;
        }
    }
}

TEST(RedactBatchCsv, BrokenQuotingNamesItsLine) {
    const struct {
        const char* name;
        std::string text;
        int line;
    } cases[] = {
        {"never closed", "a,b\nc,\"open\nd,e\n", 2},
        {"quote inside an unquoted field", "a,b\nc,d\"e\n", 2},
        {"text after the closing quote", "a,b\n\"c\"x,d\n", 2},
    };
    for (const auto& c : cases) {
        std::vector<CsvRecord> records;
        // Zero is no valid line, so a reader that fails without setting it does not match any
        // case.
        int bad_line = 0;
        std::string why;
        std::istringstream in(c.text);
        EXPECT_FALSE(read_csv_records(in, &records, &bad_line, &why)) << c.name;
        EXPECT_EQ(bad_line, c.line) << c.name << ": " << why;
    }
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a test reads it. Opening it truncates old content, so one name can serve many cases.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(RedactBatchManifest, PathsComeFromTheManifestsFolderAndTargetsFromTheirColumn) {
    fs::create_directories("jobs");
    // The header is in another order and in mixed case, so columns must be found by name, whatever
    // their case, and not by position.
    write_text("jobs/m.csv",
               "Targets,INPUT,output\n"
               "\"10,20,30,40\",a.mp4,out/a.mp4\n"
               "\"1:5,6,7,8@3; 1:9,10,11,12@20  2,3,4,5\",/abs/b.mp4,/abs/out/b.mkv\n");
    std::vector<ManifestRow> rows;
    std::vector<ManifestProblem> problems;
    ASSERT_TRUE(read_manifest("jobs/m.csv", &rows, &problems)) << (problems.empty() ? "" : problems.front().message);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].line, 2);
    // A relative path is joined to the manifest's folder, jobs, and not to the working directory.
    // The absolute paths of the second row stay as they are.
    EXPECT_EQ(rows[0].input, "jobs/a.mp4");
    EXPECT_EQ(rows[0].output, "jobs/out/a.mp4");
    ASSERT_EQ(rows[0].targets.size(), 1u);
    EXPECT_EQ(rows[0].targets[0].rect, (Rect{10, 20, 30, 40}));
    EXPECT_FALSE(rows[0].targets[0].frame_given);

    EXPECT_EQ(rows[1].input, "/abs/b.mp4");
    EXPECT_EQ(rows[1].output, "/abs/out/b.mkv");
    // The field holds three targets, parted once by a semicolon and once by spaces alone. The
    // first two share ID 1 at frames 3 and 20; the last names no ID and so gets 0.
    ASSERT_EQ(rows[1].targets.size(), 3u);
    EXPECT_EQ(rows[1].targets[1].id, 1);
    EXPECT_EQ(rows[1].targets[1].frame, 20);
    EXPECT_EQ(rows[1].targets[1].rect, (Rect{9, 10, 11, 12}));
    EXPECT_EQ(rows[1].targets[2].id, 0);
}

// A bad row does not stop the reading: the last case has five rows and must report its four bad
// ones in order, skipping the sound one. A bad header gives one problem only, even where the
// repeated 'input' also leaves no targets column.
TEST(RedactBatchManifest, EveryBadRowIsNamedByItsLine) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> problems;  // the start of each line, after "m.csv"
    } cases[] = {
        {"empty file", "", {": the manifest is empty"}},
        {"header without targets", "input,output\na,b\n", {":1: the header has no column 'targets'"}},
        {"header with another column", "input,output,targets,notes\n", {":1: the header names 'notes'"}},
        {"column named twice", "input,output,input\n", {":1: the header names 'input'"}},
        {"only a header", "input,output,targets\n", {": the manifest has no rows"}},
        {"unclosed quote", "input,output,targets\na,b,\"1,2,3,4\n", {":2: a quoted field is never closed"}},
        {"several bad rows",
         "input,output,targets\n"
         "a.mp4,b.mp4,1,2,3,4\n"       // targets with commas but no quotes
         "a.mp4,c.mp4,\n"              // no target
         "a.mp4,d.mp4,\"1,2,3\"\n"     // three numbers
         ",e.mp4,\"1,2,3,4\"\n"        // no input
         "a.mp4,f.mp4,\"1,2,3,4\"\n",  // sound
         {":2: 6 fields where the header has 3", ":3: no target given", ":4: target '1,2,3': expected four numbers",
          ":5: no input given"}},
    };
    for (const auto& c : cases) {
        write_text("m.csv", c.text);
        std::vector<ManifestRow> rows;
        std::vector<ManifestProblem> problems;
        // One bad row is enough to make the whole read fail, even when another row is sound.
        EXPECT_FALSE(read_manifest("m.csv", &rows, &problems)) << c.name;
        // The count is asserted first because the loop below indexes the expected texts by the
        // same position.
        ASSERT_EQ(problems.size(), c.problems.size())
            << c.name << ": " << (problems.empty() ? "" : problems[0].message);
        // Calling rfind with position 0 tests only the start of the message, so the wording after
        // the expected prefix is free to change.
        for (size_t i = 0; i < problems.size(); ++i)
            EXPECT_EQ(problems[i].message.rfind("m.csv" + c.problems[i], 0), 0u)
                << c.name << ": " << problems[i].message;
    }
    std::vector<ManifestRow> rows;
    std::vector<ManifestProblem> problems;
    // A file that cannot be opened is reported as a problem like the others, but with no line
    // number after its name.
    EXPECT_FALSE(read_manifest("missing.csv", &rows, &problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].message.rfind("missing.csv: cannot read the manifest", 0), 0u) << problems[0].message;
}

}  // namespace
}  // namespace qx_redact
