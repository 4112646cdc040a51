// Files of a run: pending outputs, the tracks CSV, the interrupt flag.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "redact/interrupt.h"
#include "redact/pending_output.h"
#include "redact/tracks_csv.h"

namespace qx_redact {
namespace {

namespace fs = std::filesystem;

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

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
        EXPECT_FALSE(out.commit(false, &error));
        EXPECT_NE(error.find("b.mp4: exists (use --force"), std::string::npos) << error;
        EXPECT_EQ(read_all("b.mp4"), "old");
        ASSERT_TRUE(out.commit(true, &error)) << error;
        EXPECT_FALSE(fs::exists(out.temp_path()));
    }
    EXPECT_EQ(read_all("b.mp4"), "new");
}

TEST(RedactPendingOutput, UnwritableFolderIsReportedWithThePath) {
    PendingOutput out("no-such-folder/c.mp4", "video");
    std::string error;
    EXPECT_FALSE(out.create(&error));
    EXPECT_NE(error.find("no-such-folder/c.mp4: cannot write here"), std::string::npos) << error;
}

TEST(RedactPendingOutput, SizesReadWell) {
    EXPECT_EQ(format_size(900), "900 bytes");
    EXPECT_EQ(format_size(812 * 1024), "812 KiB");
    EXPECT_EQ(format_size(4404019), "4.2 MiB");
    EXPECT_EQ(file_size("none"), -1);
}

TEST(RedactTracksCsv, OneLinePerFrameAndTarget) {
    TracksCsv csv;
    std::string error;
    ASSERT_TRUE(csv.open("t.csv", &error)) << error;
    csv.add(0, 1, {10, 20, 30, 40}, TrackResult::anchored);
    csv.add(1, 1, {12, 21, 30, 40}, TrackResult::accepted);
    csv.add(1, 2, {0, 0, 8, 8}, TrackResult::no_room);
    csv.add(2, 1, {12, 21, 30, 40}, TrackResult::rejected);
    ASSERT_TRUE(csv.close(&error)) << error;
    EXPECT_EQ(read_all("t.csv"),
              "frame,target,x,y,w,h,result\n"
              "0,1,10,20,30,40,anchored\n"
              "1,1,12,21,30,40,accepted\n"
              "1,2,0,0,8,8,no-room\n"
              "2,1,12,21,30,40,rejected\n");
}

TEST(RedactTracksCsv, UnwritablePathIsNamed) {
    TracksCsv csv;
    std::string error;
    EXPECT_FALSE(csv.open("missing/t.csv", &error));
    EXPECT_NE(error.find("missing/t.csv: cannot write the tracks file"), std::string::npos) << error;
}

TEST(RedactInterrupt, FirstSignalOnlyRaisesTheFlag) {
    {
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
