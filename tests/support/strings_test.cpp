// The scratch rings and the scq_ formatting and conversion functions.
#include <qx/support/strings.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// A returned pointer is good for 31 further takes from its ring; the 32nd writes over it.
TEST(ScratchRing, ASlotComesBackAfter32Takes) {
    char* kept = scq_copyA("kept");
    std::set<char*> others;
    // The set holds distinct addresses, so 31 entries without `kept` among them prove 32 separate
    // slots.
    for (int i = 0; i < 31; ++i) others.insert(scq_copyA("other"));
    EXPECT_EQ(others.size(), 31u);
    EXPECT_EQ(others.count(kept), 0u);
    EXPECT_STREQ(kept, "kept");
    EXPECT_EQ(scq_popBufferA(), kept);  // the 32nd further take reuses it

    wchar_t* wideKept = scq_copyW(L"kept");
    // The wide ring is counted apart from the narrow one. After 32 more takes the old pointer
    // shows the newest text.
    for (int i = 0; i < 32; ++i) scq_copyW(L"other");
    EXPECT_STREQ(wideKept, L"other");
}

TEST(ScratchRing, FormattingCutsAt1023Characters) {
    const std::string longText(3000, 'x');
    // A slot holds 1024 characters with the terminator. The 3000 x's fill it, so the 5 that
    // follows is lost without an error.
    EXPECT_EQ(std::string(scq_sprintf("%s%d", longText.c_str(), 5)), std::string(1023, 'x'));
    const std::wstring wideLong(3000, L'y');
    EXPECT_EQ(std::wstring(scq_swprintf(L"%ls", wideLong.c_str())), std::wstring(1023, L'y'));
    EXPECT_EQ(std::string(scq_copyA(longText.c_str())).size(), 1023u);
    EXPECT_EQ(std::wstring(scq_copyW(wideLong.c_str())).size(), 1023u);
    // A null format gives an empty text, while the copy functions hand null back as null.
    EXPECT_STREQ(scq_sprintf(nullptr), "");
    EXPECT_EQ(scq_copyA(nullptr), nullptr);
    EXPECT_EQ(scq_copyW(nullptr), nullptr);
}

TEST(ScratchRing, ErrorTextsComeFromTheCLibrary) {
    EXPECT_STREQ(scq_strerror(2), "No such file or directory");
    EXPECT_STREQ(scq_wstrerror(2), L"No such file or directory");
}

struct utf_case_st {
    const char* name;
    const char* utf8;
    const wchar_t* wide;
};

// GoogleTest finds this by its name and argument type and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const utf_case_st& c, std::ostream* os) { *os << c.name; }


class Utf8ToWide : public ::testing::TestWithParam<utf_case_st> {};

TEST_P(Utf8ToWide, ConvertsAndRepairs) {
    const auto& c = GetParam();
    EXPECT_STREQ(scq_utf8_to_ws(c.utf8), c.wide);
    // Multibyte text is taken as UTF-8 whatever the locale, so both functions must agree on each
    // case.
    EXPECT_STREQ(scq_mbs_to_ws(c.utf8), c.wide);
}

// A sequence that began well and was cut gives one U+FFFD: E2 82 becomes one. Bytes that can't
// begin or continue a valid sequence give one each: ED A0 80 becomes three, F4 90 80 80 four. The
// character after a cut sequence is kept.
const utf_case_st kUtf8Cases[] = {
    {"Ascii", "plain", L"plain"},
    {"Empty", "", L""},
    {"Hangul", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", L"\uD55C\uAD6D\uC5B4"},
    {"OutsideTheBmp", "a\xF0\x9F\x98\x80z", L"a\U0001F600z"},
    {"HighestCodePoint", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
    {"StrayContinuation", "a\x80z", L"a\uFFFDz"},
    {"InvalidByte", "\xFF\xFE", L"\uFFFD\uFFFD"},
    {"CutSequenceAtEnd", "ok\xE2\x82", L"ok\uFFFD"},
    {"CutSequenceBeforeAscii", "\xF0\x9F\x98z", L"\uFFFDz"},
    {"Overlong", "\xC0\xAF\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"Surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
    {"AboveUnicode", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8ToWide, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WideToUtf8, ConvertsAndReplacesInvalidCodePoints) {
    EXPECT_STREQ(scq_ws_to_utf8(L"\uD55C\U0001F600"), "\xED\x95\x9C\xF0\x9F\x98\x80");
    // Built from numbers because a literal can't name a surrogate or a value above 10FFFF. Each
    // becomes EF BF BD, the UTF-8 form of U+FFFD.
    const wchar_t invalid[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'x', 0};
    EXPECT_STREQ(scq_ws_to_utf8(invalid), "\xEF\xBF\xBD\xEF\xBF\xBDx");
    EXPECT_STREQ(scq_ws_to_mbs(L"\uD55C"), "\xED\x95\x9C");
    EXPECT_STREQ(scq_mbs_to_utf8("a\xFF"), "a\xEF\xBF\xBD");
    EXPECT_STREQ(scq_utf8_to_mbs("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

TEST(WideToUtf8, NullGivesNullAndLongTextsAreCutBetweenCharacters) {
    EXPECT_EQ(scq_ws_to_utf8(nullptr), nullptr);
    EXPECT_EQ(scq_utf8_to_ws(nullptr), nullptr);
    EXPECT_EQ(scq_mbs_to_utf8(nullptr), nullptr);
    EXPECT_EQ(scq_utf8_to_mbs(nullptr), nullptr);
    EXPECT_STREQ(scq_ws_to_utf8(L""), "");
    // 600 Hangul syllables are 1800 bytes: 341 whole ones fit in 1023.
    const std::wstring hangul(600, L'\uD55C');
    const char* cut = scq_ws_to_utf8(hangul.c_str());
    EXPECT_EQ(std::strlen(cut), 1023u);
    // Converting back gives 341 characters and no replacement at the end, so the cut fell between
    // two syllables.
    EXPECT_EQ(std::wcslen(scq_utf8_to_ws(cut)), 341u);
    // 4-byte characters: 255 fit (1020 bytes), the 256th would pass 1023.
    const std::wstring emoji(400, L'\U0001F600');
    EXPECT_EQ(std::strlen(scq_ws_to_utf8(emoji.c_str())), 1020u);
    const std::string longUtf8(2000, 'a');
    // In this direction the limit counts wide characters, not bytes.
    EXPECT_EQ(std::wcslen(scq_utf8_to_ws(longUtf8.c_str())), 1023u);
}

}  // namespace
