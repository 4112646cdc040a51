// Settings files with the private-profile rules.
#include <qx/support/profile.h>

#include "log_capture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <tuple>
#include <string>
#include <sys/stat.h>

namespace {

// The unnamed stream closes the file at the end of the statement, so the next call reads the whole
// text. An existing file is overwritten.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Also checks on each call that the returned count is the length of the text without its
// terminator. Values have to stay below 64 bytes to come back whole.
std::string get(const char* section, const char* key, const char* path, const char* fallback = "dflt") {
    char out[64];
    const uint32_t n = QXL_GetProfileStringA(section, key, fallback, out, sizeof out, path);
    EXPECT_EQ(n, std::string(out).size());
    return out;
}

struct read_case_st {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

void PrintTo(const read_case_st& c, std::ostream* os) { *os << c.name; }

class ProfileRead : public ::testing::TestWithParam<read_case_st> {};

TEST_P(ProfileRead, FindsValuesByTheRules) {
    const auto& c = GetParam();
    write_text("s.ini", c.text);
    EXPECT_EQ(get(c.section, c.key, "s.ini"), c.expected);
}

// "dflt" is the fallback that get passes, so a row expecting it says that the key was not found,
// while EmptyValue finds a key with nothing behind it. Blanks around a value are trimmed, but
// those inside a pair of quotes stay: k=" padded " keeps both of its blanks. A single quote is
// part of the value.
const read_case_st kReadCases[] = {
    {"Plain", "[Encoder]\nFrames=8\n", "Encoder", "Frames", "8"},
    {"NamesIgnoreCase", "[ENCODER]\nframes=8\n", "encoder", "FRAMES", "8"},
    {"BlanksTrimmed", "  [ Encoder ]  \r\n\t Frames \t=  8 x  \r\n", "Encoder", "Frames", "8 x"},
    {"QuotesRemoved", "[a]\nk=\" padded \"\n", "a", "k", " padded "},
    {"LoneQuoteKept", "[a]\nk=\"open\n", "a", "k", "\"open"},
    {"EmptyValue", "[a]\nk=\n", "a", "k", ""},
    {"ValueWithEquals", "[a]\nk=x=y\n", "a", "k", "x=y"},
    {"FirstOfTwoKeys", "[a]\nk=1\nk=2\n", "a", "k", "1"},
    {"KeyInOtherSection", "[a]\nx=1\n[b]\nk=2\n", "a", "k", "dflt"},
    {"KeyBeforeAnySection", "k=0\n[a]\n", "a", "k", "dflt"},
    {"CommentIsNoKey", "[a]\n;k=1\n", "a", "k", "dflt"},
    {"MissingSection", "[b]\nk=1\n", "a", "k", "dflt"},
    {"LineWithoutEquals", "[a]\nk\n", "a", "k", "dflt"},
    {"NoFinalLineEnd", "[a]\nk=last", "a", "k", "last"},
    {"ByteOrderMark", "\xEF\xBB\xBF[a]\nk=1\n", "a", "k", "1"},
    {"Utf8Value", "[a]\nk=\xED\x95\x9C\n", "a", "k", "\xED\x95\x9C"},
    {"UnclosedHeader", "[a\nk=1\n", "a", "k", "1"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Profile, MissingFileOrNullArgumentsGiveTheDefault) {
    EXPECT_EQ(get("a", "k", "missing.ini"), "dflt");
    // A null fallback counts as an empty text.
    EXPECT_EQ(get("a", "k", "missing.ini", nullptr), "");
    EXPECT_EQ(get(nullptr, "k", "missing.ini"), "dflt");
    EXPECT_EQ(QXL_GetProfileIntA("a", "k", 8, "missing.ini"), 8);
    EXPECT_EQ(QXL_GetProfileStringA("a", "k", "x", nullptr, 10, "missing.ini"), 0u);
    EXPECT_EQ(QXL_GetProfileIntW(L"a", L"k", -3, nullptr), -3);
}

TEST(Profile, ValuesAreCutToTheBuffer) {
    write_text("s.ini", "[a]\nk=abcdefgh\n");
    // Room for three characters and the terminator: "abcdefgh" is cut to "abc" and the count is 3,
    // not the full length of 8. The wide call takes its size in characters, not bytes.
    char out[4];
    EXPECT_EQ(QXL_GetProfileStringA("a", "k", "", out, sizeof out, "s.ini"), 3u);
    EXPECT_STREQ(out, "abc");
    wchar_t wide[4];
    EXPECT_EQ(QXL_GetProfileStringW(L"A", L"K", L"", wide, 4, L"s.ini"), 3u);
    EXPECT_STREQ(wide, L"abc");
}

TEST(Profile, IntegersParseLeadingDigitsOnly) {
    write_text("s.ini", "[a]\nn=12x\nneg=-7\nnone=abc\nbig=99999999999\n");
    EXPECT_EQ(QXL_GetProfileIntA("a", "n", 0, "s.ini"), 12);
    EXPECT_EQ(QXL_GetProfileIntA("a", "neg", 0, "s.ini"), -7);
    // The key exists but has no digits, so the result is 0; the fallback of 5 is for a key that is
    // not found.
    EXPECT_EQ(QXL_GetProfileIntA("a", "none", 5, "s.ini"), 0);
    // A number too large for 32 bits stops at the largest value, 2147483647, instead of wrapping.
    EXPECT_EQ(QXL_GetProfileIntA("a", "big", 0, "s.ini"), INT32_MAX);
}

TEST(Profile, WriteCreatesTheFileAndTheSectionAndKeepsOtherLines) {
    ASSERT_EQ(QXL_WriteProfileStringA("Encoder", "Frames", "8", "new.ini"), 1);
    EXPECT_EQ(qx_test::read_file("new.ini"), "[Encoder]\nFrames=8\n");
    struct stat st;
    ASSERT_EQ(stat("new.ini", &st), 0);
    // The mask drops the file-type bits. A new settings file is readable and writable by its owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // This file ends its lines with CR LF, and the lines added below have to do the same.
    write_text("s.ini", "; settings\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    ASSERT_EQ(QXL_WriteProfileStringA("a", "X", "10", "s.ini"), 1);   // replaces, any case
    ASSERT_EQ(QXL_WriteProfileStringA("a", "z", "3", "s.ini"), 1);    // added behind the last key
    ASSERT_EQ(QXL_WriteProfileStringW(L"C", L"k", L"\uD55C", L"s.ini"), 1);
    // The replaced line takes the caller's spelling, so x=1 becomes X=10. The new key z goes in
    // before the blank line that closes section A, and the missing section C is added at the end
    // of the file.
    EXPECT_EQ(qx_test::read_file("s.ini"),
              "; settings\r\n[A]\r\nX=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nk=\xED\x95\x9C\r\n");
    wchar_t wide[8];
    QXL_GetProfileStringW(L"c", L"K", L"", wide, 8, L"s.ini");
    EXPECT_STREQ(wide, L"\uD55C");

    ASSERT_EQ(QXL_WriteProfileStringA("B", "y", nullptr, "s.ini"), 1);  // removes the key
    ASSERT_EQ(QXL_WriteProfileStringA("A", nullptr, nullptr, "s.ini"), 1);  // removes the section
    // Removing its last key leaves the header [B] in place, while removing section A takes its
    // keys and its blank line along.
    EXPECT_EQ(qx_test::read_file("s.ini"), "; settings\r\n[B]\r\n[C]\r\nk=\xED\x95\x9C\r\n");
}

TEST(Profile, WriteRefusesTextsThatWouldChangeTheFileShape) {
    write_text("s.ini", "[a]\nk=1\n");
    // Each row would be read back as something else: the line break in the value would start a new
    // section, "a]" would close its header early, "k=x" would be split at its first equals sign,
    // "[k" would look like a header and the CR would disturb the line end.
    for (const auto& [section, key, value] : {std::tuple{"a", "k", "1\n[evil]"}, std::tuple{"a]", "k", "1"},
                                             std::tuple{"a", "k=x", "1"}, std::tuple{"a", "[k", "1"},
                                             std::tuple{"a\r", "k", "1"}}) {
        // Cleared for each row, so that EINVAL can only come from the call that follows.
        errno = 0;
        EXPECT_EQ(QXL_WriteProfileStringA(section, key, value, "s.ini"), 0) << section << "|" << key;
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(QXL_WriteProfileStringA(nullptr, "k", "1", "s.ini"), 0);
    EXPECT_EQ(QXL_WriteProfileStringA("a", "k", "1", "missing-dir/s.ini"), 0);
    EXPECT_EQ(errno, ENOENT);
    // None of the refused calls may have touched the file, not even in part.
    EXPECT_EQ(qx_test::read_file("s.ini"), "[a]\nk=1\n");
}

}  // namespace
