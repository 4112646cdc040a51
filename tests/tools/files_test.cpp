// Files of a run: pending outputs committed together, the tracks and boxes CSV, the interrupt flag.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "redact/interrupt.h"
#include "redact/boxes_csv.h"
#include "redact/pending_output.h"
#include "redact/tracks_csv.h"

namespace qx_redact {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so tests that care about absence ask
// fs::exists.
std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is on file before the
// next call reads it. Earlier contents are replaced.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The names are settled by the constructor, before create is called. A temp file in the output's
// own folder can be renamed into place without crossing file systems, and the kept extension
// serves tools such as ffmpeg that choose the container by file name.
TEST(RedactPendingOutput, TempFileSitsBesideTheOutputAndKeepsItsExtension) {
    PendingOutput out("video.mp4", "video");
    const fs::path temp = out.temp_path();
    EXPECT_TRUE(temp.is_absolute());
    EXPECT_EQ(temp.parent_path(), fs::current_path());
    EXPECT_EQ(temp.extension(), ".mp4");
    EXPECT_EQ(temp.filename().string().front(), '.');
    EXPECT_EQ(out.final_path(), (fs::current_path() / "video.mp4").string());
}

TEST(RedactPendingOutput, UncommittedFileIsRemoved) {
    std::string temp;
    {
        PendingOutput out("a.mkv", "video");
        std::string error;
        ASSERT_TRUE(out.create(&error)) << error;
        // Copied to the outer string because the PendingOutput is destroyed before the path is
        // checked again.
        temp = out.temp_path();
        write_text(temp, "half");
        EXPECT_TRUE(fs::exists(temp));
    }
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists("a.mkv"));
}

TEST(RedactPendingOutput, CommitMovesIntoPlaceAndReplacesOnlyWhenAsked) {
    write_text("b.mp4", "old");
    std::string error;
    {
        PendingOutput out("b.mp4", "video");
        ASSERT_TRUE(out.create(&error)) << error;
        write_text(out.temp_path(), "new");
        // A refused commit must leave both the old file and the temp file alone, since the same
        // object commits successfully a few lines later.
        EXPECT_FALSE(out.commit(false, &error));
        EXPECT_NE(error.find("b.mp4: exists (use --force"), std::string::npos) << error;
        EXPECT_EQ(read_all("b.mp4"), "old");
        ASSERT_TRUE(out.commit(true, &error)) << error;
        EXPECT_FALSE(fs::exists(out.temp_path()));
    }
    // Read after the scope has ended, so this also shows that the destructor leaves a committed
    // file in place.
    EXPECT_EQ(read_all("b.mp4"), "new");
}

TEST(RedactPendingOutput, UnwritableFolderIsReportedWithThePath) {
    PendingOutput out("no-such-folder/c.mp4", "video");
    std::string error;
    // create does not make missing folders; it fails and names the output path, not the temp
    // file's.
    EXPECT_FALSE(out.create(&error));
    EXPECT_NE(error.find("no-such-folder/c.mp4: cannot write here"), std::string::npos) << error;
}

TEST(RedactPendingOutput, SizesReadWell) {
    EXPECT_EQ(format_size(900), "900 bytes");
    EXPECT_EQ(format_size(812 * 1024), "812 KiB");
    // 4404019 / 1048576 is just under 4.2 and is rounded to one decimal.
    EXPECT_EQ(format_size(4404019), "4.2 MiB");
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(file_size("none"), -1);
}

TEST(RedactTracksCsv, OneLinePerFrameAndTargetWithResultConfidenceAndCover) {
    TracksCsv csv;
    std::string error;
    ASSERT_TRUE(csv.open("t.csv", &error)) << error;
    // The values are frame, target, box, result, confidence and cover, in the order of the
    // columns. Confidence is written with three decimals, so 0.4567 becomes 0.457, and an empty
    // cover becomes four zeros.
    csv.add({0, 1, {10, 20, 30, 40}, TrackResult::anchored, 1.0f, {6, 16, 38, 48}});
    csv.add({1, 2, {12, 21, 30, 40}, TrackResult::uncertain, 0.4567f, {0, 0, 60, 70}});
    csv.add({2, 1, {12, 21, 30, 40}, TrackResult::lost, 0.0f, {}});
    // The file is read only after close, when buffered rows must have been written out.
    ASSERT_TRUE(csv.close(&error)) << error;
    EXPECT_EQ(read_all("t.csv"),
              "frame,target,x,y,w,h,result,confidence,cover_x,cover_y,cover_w,cover_h\n"
              "0,1,10,20,30,40,anchored,1.000,6,16,38,48\n"
              "1,2,12,21,30,40,uncertain,0.457,0,0,60,70\n"
              "2,1,12,21,30,40,lost,0.000,0,0,0,0\n");
}

TEST(RedactBoxesCsv, ReadsTheTracksFormatByColumnNameAndSkipsDoubtfulRows) {
    // The columns are shuffled and one is unknown, so the values can be matched by header name
    // alone: the first row has h 40, w 30, y 20, x 10 and must become the rectangle {10, 20, 30,
    // 40}.
    write_text("b.csv",
               "target,frame,h,w,y,x,note\n"
               "1,0,40,30,20,10,first\n"
               "\n"
               "2,7,8,8,0,0,\r\n");
    std::vector<GivenBox> boxes;
    std::string error;
    ASSERT_TRUE(read_boxes_csv("b.csv", &boxes, &error)) << error;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].frame, 0);
    EXPECT_EQ(boxes[0].target, 1);
    EXPECT_EQ(boxes[0].rect, (Rect{10, 20, 30, 40}));
    EXPECT_EQ(boxes[1].frame, 7);
    EXPECT_EQ(boxes[1].line, 4);

    // Rows marked uncertain or lost are dropped while tracked and anchored ones are kept, which
    // leaves frames 5 and 8 of the four.
    write_text("t.csv", std::string(kTracksHeader) + "\n" +
                            "5,1,1,2,3,4,tracked,0.9,0,0,5,6\n"
                            "6,1,1,2,3,4,uncertain,0.3,0,0,5,6\n"
                            "7,1,1,2,3,4,lost,0.0,0,0,5,6\n"
                            "8,1,1,2,3,4,anchored,1.0,0,0,5,6\n");
    boxes.clear();
    ASSERT_TRUE(read_boxes_csv("t.csv", &boxes, &error)) << error;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].frame, 5);
    EXPECT_EQ(boxes[1].frame, 8);

    // As a spreadsheet saves it: a byte-order mark, CRLF, quoted fields and a note with a comma.
    write_text("s.csv", "\xEF\xBB\xBF\"frame\",target,x,y,w,h,note\r\n\"3\",1,2,3,4,5,\"left, then right\"\r\n");
    boxes.clear();
    ASSERT_TRUE(read_boxes_csv("s.csv", &boxes, &error)) << error;
    // A byte-order mark left on the first name would hide the frame column, and a comma split
    // inside the quotes would give eight fields under a header of seven.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].frame, 3);
    EXPECT_EQ(boxes[0].rect, (Rect{2, 3, 4, 5}));
}

TEST(RedactBoxesCsv, BadFilesNameTheLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* message_part;
    };
    const std::vector<Case> cases = {
        {"empty", "", "b.csv: the boxes file is empty"},
        {"no column h", "frame,target,x,y,w\n", "b.csv:1: the header has no column 'h'"},
        {"short row", "frame,target,x,y,w,h\n0,1,2,3,4\n", "b.csv:2: 5 fields where the header has 6"},
        {"negative x", "frame,target,x,y,w,h\n0,1,-2,3,4,5\n", "b.csv:2: '-2' is not a valid x"},
        {"no area", "frame,target,x,y,w,h\n0,1,2,3,0,5\n", "b.csv:2: '0' is not a valid w"},
        {"target 0", "frame,target,x,y,w,h\n0,0,2,3,4,5\n", "'0' is not a valid target"},
        {"text", "frame,target,x,y,w,h\n0,1,2,3,4,5x\n", "'5x' is not a valid h"},
        {"result", "frame,target,x,y,w,h,result\n0,1,2,3,4,5,maybe\n", "b.csv:2: unknown result 'maybe'"},
        {"open quote", "frame,target,x,y,w,h\n0,1,2,3,4,\"5\n", "b.csv:2: a quoted field is never closed"},
    };
    for (const Case& c : cases) {
        write_text("b.csv", c.text);
        std::vector<GivenBox> boxes;
        std::string error;
        EXPECT_FALSE(read_boxes_csv("b.csv", &boxes, &error)) << c.name;
        EXPECT_NE(error.find(c.message_part), std::string::npos) << c.name << ": " << error;
    }
    std::vector<GivenBox> boxes;
    std::string error;
    // A file that cannot be opened has its own message, distinct from the one for an empty file.
    EXPECT_FALSE(read_boxes_csv("none.csv", &boxes, &error));
    EXPECT_NE(error.find("none.csv: cannot read the boxes file"), std::string::npos) << error;
}

TEST(RedactPendingOutput, CommitAllMovesNothingWhenOneFinalNameIsAFolder) {
    // An earlier run may have left tracks.csv as a file or as a folder, and remove_all clears
    // either. A leftover v.mp4 would break the check that nothing was moved.
    fs::remove_all("tracks.csv");
    fs::remove("v.mp4");
    fs::create_directory("tracks.csv");
    PendingOutput video("v.mp4", "video"), tracks("tracks.csv", "partial");
    std::string error;
    ASSERT_TRUE(video.create(&error)) << error;
    ASSERT_TRUE(tracks.create(&error)) << error;
    // The folder is the second name in the list, so the absence of v.mp4 shows that all final
    // names are checked before the first move. Permission to replace does not extend to a folder.
    for (bool replace : {false, true}) {
        EXPECT_FALSE(commit_all({&video, &tracks}, replace, &error));
        EXPECT_NE(error.find("tracks.csv: is a folder"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists("v.mp4"));
    }
    // A failed commit_all keeps the temp files, which is what lets the same two objects be
    // committed once the folder is gone.
    ASSERT_TRUE(fs::exists(video.temp_path()));
    fs::remove("tracks.csv");
    ASSERT_TRUE(commit_all({&video, &tracks}, false, &error)) << error;
    EXPECT_TRUE(fs::is_regular_file("v.mp4"));
    EXPECT_TRUE(fs::is_regular_file("tracks.csv"));
}

TEST(RedactPendingOutput, CommitAllTakesBackWhatItMovedWhenALaterMoveFails) {
    PendingOutput first("one.mp4", "video"), second("two.csv", "partial");
    std::string error;
    ASSERT_TRUE(first.create(&error)) << error;
    ASSERT_TRUE(second.create(&error)) << error;
    fs::remove(second.temp_path());  // its move will fail after the checks passed
    // The first file has already reached one.mp4 when the second move fails, so it has to go back
    // to its temp name: the final name is free again and the data is kept.
    EXPECT_FALSE(commit_all({&first, &second}, false, &error));
    EXPECT_FALSE(fs::exists("one.mp4"));
    EXPECT_TRUE(fs::exists(first.temp_path()));
}

TEST(RedactTracksCsv, UnwritablePathIsNamed) {
    TracksCsv csv;
    std::string error;
    EXPECT_FALSE(csv.open("missing/t.csv", &error));
    EXPECT_NE(error.find("missing/t.csv: cannot write the tracks file"), std::string::npos) << error;
}

TEST(RedactInterrupt, FirstSignalOnlyRaisesTheFlag) {
    {
        // The guard must exist before the signal is raised, because the default action of SIGTERM
        // would end the test process. raise returns only after the handler has run, so the flag
        // can be read at once.
        InterruptGuard guard;
        EXPECT_FALSE(interrupted());
        std::raise(SIGTERM);
        EXPECT_TRUE(interrupted());
        EXPECT_EQ(interrupt_signal(), SIGTERM);
    }
    InterruptGuard again;  // a new run starts clean
    EXPECT_FALSE(interrupted());
}

}  // namespace
}  // namespace qx_redact
