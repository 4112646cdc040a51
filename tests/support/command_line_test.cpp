/*
 * Checks how a command line is cut into arguments, using one table for both the narrow and the
 * wide form. Each row runs through two parameterised tests, so a new row covers both forms at
 * once. Separate tests cover what the table cannot express: characters beyond ASCII in wide text,
 * the conversion to UTF-8, and null input.
 */
#include <qx/support/command_line.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table. `name` becomes part of the gtest name, so it must be unique and hold only
// letters, digits and underscores.
struct split_case {
    const char* name;
    const char* line;
    std::vector<std::string> args;
};

// Expected vectors follow the Windows rules a command line for a Windows program is written in.
const split_case kCases[] = {
    {"empty", "", {}},
    {"program_only", "prog", {"prog"}},
    {"blanks_and_tabs_separate", "prog  a\tb   c ", {"prog", "a", "b", "c"}},
    {"leading_blank_gives_empty_program", " a", {"", "a"}},
    {"quoted_program_keeps_blanks_and_backslashes", "\"C:\\Program Files\\x.exe\" -i", {"C:\\Program Files\\x.exe", "-i"}},
    {"program_backslash_before_quote_is_literal", "a\\\"b c", {"a\\\"b", "c"}},
    {"text_after_quoted_program_starts_an_argument", "\"p q\"r s", {"p q", "r", "s"}},
    {"unterminated_quoted_program", "\"p q", {"p q"}},
    {"quoted_argument", "p \"a b\" c", {"p", "a b", "c"}},
    {"quotes_inside_an_argument", "p a\"b c\"d", {"p", "ab cd"}},
    {"empty_quoted_argument", "p \"\" x", {"p", "", "x"}},
    {"unterminated_quote_runs_to_end", "p \"a b", {"p", "a b"}},
    {"escaped_quote", "p a\\\"b", {"p", "a\"b"}},
    {"two_backslashes_then_quote", "p a\\\\\"b c\"", {"p", "a\\b c"}},
    {"three_backslashes_then_quote", "p a\\\\\\\"b", {"p", "a\\\"b"}},
    {"backslashes_without_quote_are_literal", "p a\\\\b\\ c\\", {"p", "a\\\\b\\", "c\\"}},
    {"doubled_quote_inside_quotes_is_literal_and_ends_quoting", "p \"a\"\"b c\"", {"p", "a\"b", "c"}},
    {"tripled_quote_inside_quotes", "p \"a\"\"\"b\"", {"p", "a\"b"}},
    {"player_line", "ffplay_ct -i \"/media/my clip.mp4\"", {"ffplay_ct", "-i", "/media/my clip.mp4"}},
    {"utf8_passes_through", "p \"\xed\x95\x9c \xea\xb8\x80\" \xff\xfe", {"p", "\xed\x95\x9c \xea\xb8\x80", "\xff\xfe"}},
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of split_case.
// Failures then show the row's name.
void PrintTo(const split_case& c, std::ostream* os) {
    *os << c.name;
}

class SplitCommandLine : public testing::TestWithParam<split_case> {};

// In the row with three backslashes before a quote, the first two collapse into one and the third
// makes the quote literal, so a\\\"b becomes a\"b. The program name follows other rules: there a
// backslash before a quote stays as it is.
TEST_P(SplitCommandLine, GivesTheWindowsArgumentVector) {
    const split_case& c = GetParam();
    EXPECT_EQ(wsh_commandLineToArgv(c.line), c.args);
}

// Bytes widened one to one: the wide form must cut the same line at the same places.
std::wstring widen(const std::string& s) {
    // Going through unsigned char keeps bytes from 0x80 up positive: 0xED becomes 0x00ED and is
    // not sign-extended.
    std::wstring w;
    for (unsigned char c : s)
        w += wchar_t(c);
    return w;
}

TEST_P(SplitCommandLine, WideFormSplitsTheSameWay) {
    const split_case& c = GetParam();
    const std::vector<std::wstring> wide = wsh_commandLineToArgv(widen(c.line).c_str());
    // Stops here on a different count, since the loop indexes both vectors with the same i.
    ASSERT_EQ(wide.size(), c.args.size());
    for (size_t i = 0; i < wide.size(); ++i)
        EXPECT_EQ(wide[i], widen(c.args[i])) << "argument " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitCommandLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<split_case>& info) { return std::string(info.param.name); });

TEST(SplitCommandLineWide, KeepsCharactersBeyondAscii) {
    // wchar_t has 32 bits on Linux, so U+1F600 is one element here and not a surrogate pair.
    const std::vector<std::wstring> args = wsh_commandLineToArgv(L"p \"\uD55C \U0001F600\"");
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1], L"\uD55C \U0001F600");
}

TEST(SplitCommandLineUtf8, ConvertsEachWideArgument) {
    const std::vector<std::string> args = wsh_commandLineToArgvUtf8(L"ffplay_ct -i \"/m/\uD55C \U0001F600.mp4\"");
    // The escaped bytes are the UTF-8 forms of U+D55C (three bytes) and U+1F600 (four bytes).
    const std::vector<std::string> expected = {"ffplay_ct", "-i", "/m/\xed\x95\x9c \xf0\x9f\x98\x80.mp4"};
    EXPECT_EQ(args, expected);
    EXPECT_TRUE(wsh_commandLineToArgvUtf8(nullptr).empty());
}

TEST(SplitCommandLineNull, GivesNoArguments) {
    // The casts choose the overload; a bare nullptr would fit both the narrow and the wide form.
    EXPECT_TRUE(wsh_commandLineToArgv(static_cast<const char*>(nullptr)).empty());
    EXPECT_TRUE(wsh_commandLineToArgv(static_cast<const wchar_t*>(nullptr)).empty());
}

}  // namespace
