// The wsh_ path functions on a table of paths, and their bad inputs.
#include <qx/support/paths.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One row for the four parameterised suites below. Some rows hold null in a or b on purpose, so a
// test has to check a field before it builds a string from it.
struct path_case_st {
    const char* name;
    const char* a;  // the path, or the base / from
    const char* b;  // the path / to / extension
    const char* expected;
};

// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of the
// struct. A failing row is then printed by its name.
void PrintTo(const path_case_st& c, std::ostream* os) { *os << c.name; }

// Cuts the path of the running program after its last slash and keeps the slash: "/t/bin/prog"
// gives "/t/bin/". The expected texts below can therefore append a file name directly.
std::string module_folder() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    // readlink writes no terminator, so its count sets the length; the -1 of a failure becomes an
    // empty path.
    std::string path(exe, n > 0 ? static_cast<std::size_t>(n) : 0);
    // With no slash, find_last_of gives npos, and npos + 1 wraps to 0: the result is then an empty
    // string.
    return path.substr(0, path.find_last_of('/') + 1);
}

class AbsPath : public ::testing::TestWithParam<path_case_st> {};
TEST_P(AbsPath, Composes) {
    const auto& c = GetParam();
    EXPECT_STREQ(wsh_getAbsPathA(c.a, c.b), c.expected);
    // Widens char by char, which is right for ASCII rows only.
    const std::wstring wa = c.a ? std::wstring(c.a, c.a + strlen(c.a)) : L"", wb = c.b ? std::wstring(c.b, c.b + strlen(c.b)) : L"";
    const std::string e = c.expected;
    // A null in the row has to reach the wide function as null and not as an empty text, because
    // NullPathGivesBase and EmptyPathKeepsBase are separate cases.
    EXPECT_EQ(std::wstring(wsh_getAbsPathW(c.a ? wa.c_str() : nullptr, c.b ? wb.c_str() : nullptr)),
              std::wstring(e.begin(), e.end()));
}
// Surplus ups depend on the base. From "/" both ups of "../../x" are dropped, which gives "/x";
// from "rel" the first up cancels "rel" and the second has nothing left to cancel, so "../x"
// remains.
const path_case_st kAbsCases[] = {
    {"UpFromFolder", "/a/", "../b.txt", "/b.txt"},
    {"DotsInside", "/a", "b/./c/../d", "/a/b/d"},
    {"AbsoluteReplacesBase", "/a/b", "/x/y", "/x/y"},
    {"UpStopsAtRoot", "/", "../../x", "/x"},
    {"NullPathGivesBase", "/a/", nullptr, "/a/"},
    {"EmptyPathKeepsBase", "/a/", "", "/a/"},
    {"RelativeBaseKeepsLeadingUps", "rel", "../../x", "../x"},
    {"BackslashIsOrdinary", "/a\\b/", "c\\..\\d", "/a\\b/c\\..\\d"},
    {"DoubleSlashes", "/a//b/", "c//d/", "/a/b/c/d/"},
};
// The row name becomes the end of the test name, so names have to be unique within a table and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, AbsPath, ::testing::ValuesIn(kAbsCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RelativePath : public ::testing::TestWithParam<path_case_st> {};
TEST_P(RelativePath, Composes) {
    const auto& c = GetParam();
    EXPECT_STREQ(wsh_getRelativePathA(c.a, c.b), c.expected);
}
// The from path counts as a folder up to its last slash, so "/a/f.txt" gives the same result as
// "/a/". In UpToRoot the two paths share only the root: the three folders of "/a/b/c/" become
// three "../" before "x/y.txt".
const path_case_st kRelativeCases[] = {
    {"IntoSubfolder", "/a/", "/a/b/c.txt", "./b/c.txt"},
    {"FromAFile", "/a/f.txt", "/a/b/c.txt", "./b/c.txt"},
    {"UpOne", "/a/b/", "/a/c.txt", "../c.txt"},
    {"UpToRoot", "/a/b/c/", "/x/y.txt", "../../../x/y.txt"},
    {"SameFolder", "/a/b/", "/a/b/c", "./c"},
    {"RelativeFromGivesToUnchanged", "rel/", "/a", "/a"},
    {"NullFrom", nullptr, "/a/b", "/a/b"},
    {"EmptyFrom", "", "x", "x"},
};
INSTANTIATE_TEST_SUITE_P(Table, RelativePath, ::testing::ValuesIn(kRelativeCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FileName : public ::testing::TestWithParam<path_case_st> {};
// Joins the name without and with its extension by a bar, so that one expected text such as
// "b|b.txt" covers both calls.
TEST_P(FileName, WithAndWithoutExtension) {
    const auto& c = GetParam();
    const std::string without = wsh_getFileNameA(c.a, 0);  // one result buffer: copy before the next call
    const std::string both = without + "|" + wsh_getFileNameA(c.a, 1);
    EXPECT_EQ(both, c.expected);
    const std::string a = c.a;
    // The wide result is compared with what follows the first bar: in "b|b.txt" the bar is at 1,
    // so the text from 2 on is taken. A name in the table must not hold a bar itself.
    EXPECT_EQ(std::wstring(wsh_getFileNameW(std::wstring(a.begin(), a.end()).c_str(), 1)),
              std::wstring(both.begin() + static_cast<long>(both.find('|')) + 1, both.end()));
}
// The last dot of the name starts the extension, so "b.tar.gz" loses just ".gz". A path that ends
// in a slash has an empty name in both forms.
const path_case_st kFileNameCases[] = {
    {"Plain", "/a/b.txt", nullptr, "b|b.txt"},
    {"BackslashIsPartOfTheName", "a\\b.txt", nullptr, "a\\b|a\\b.txt"},
    {"NoExtension", "/a/b", nullptr, "b|b"},
    {"TwoDots", "/a/b.tar.gz", nullptr, "b.tar|b.tar.gz"},
    {"DotInFolderOnly", "/a.d/b", nullptr, "b|b"},
    {"Folder", "/a/dir/", nullptr, "|"},
    {"BareName", "name.x", nullptr, "name|name.x"},
};
INSTANTIATE_TEST_SUITE_P(Table, FileName, ::testing::ValuesIn(kFileNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ChangeExt : public ::testing::TestWithParam<path_case_st> {};
TEST_P(ChangeExt, Replaces) {
    const auto& c = GetParam();
    EXPECT_STREQ(wsh_changeFileExtA(c.a, c.b), c.expected);
}
// DotInFolder guards the search for the dot: one that went past the last slash would turn "/a.d/b"
// into "/a.x" instead of adding ".x" to the name.
const path_case_st kChangeExtCases[] = {
    {"WithoutDot", "/a/b.txt", "log", "/a/b.log"},
    {"WithDot", "/a/b.txt", ".log", "/a/b.log"},
    {"NullRemoves", "/a/b.txt", nullptr, "/a/b"},
    {"EmptyRemoves", "/a/b.txt", "", "/a/b"},
    {"DotInFolder", "/a.d/b", "x", "/a.d/b.x"},
};
INSTANTIATE_TEST_SUITE_P(Table, ChangeExt, ::testing::ValuesIn(kChangeExtCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModulePath, ComposesInTheExecutablesFolder) {
    const std::string folder = module_folder();
    EXPECT_EQ(wsh_getModulePathA("", nullptr), folder);
    // A null name stands for the program's own name, so this line depends on the test binary being
    // called varnel_path_tests.
    EXPECT_EQ(wsh_getModulePathA(nullptr, "ini"), folder + "varnel_path_tests.ini");
    EXPECT_EQ(wsh_getModulePathA("ffmpeg", nullptr), folder + "ffmpeg");
    EXPECT_EQ(std::wstring(wsh_getAbsPathW(nullptr, L"x.txt")), std::wstring(folder.begin(), folder.end()) + L"x.txt");
    EXPECT_EQ(std::wstring(wsh_getModulePathW(L"a", L".b")), std::wstring(folder.begin(), folder.end()) + L"a.b");
    // XDG_STATE_HOME has to be set for this test, since a std::string cannot be built from the
    // null that getenv gives for an unset variable.
    const std::string state = std::getenv("XDG_STATE_HOME");
    EXPECT_EQ(std::wstring(wsh_GetLocalAppDataLowPath()), std::wstring(state.begin(), state.end()) + L"/low");
}

// A null path gives null where a text is returned, 0 from the yes-or-no checks and -1 from the
// folder check. A path that is too long gives an empty text instead, so callers can tell the two
// apart.
TEST(PathBadInput, NullsAndOverlongPathsGiveClearResults) {
    EXPECT_EQ(wsh_getFileNameA(nullptr, 1), nullptr);
    EXPECT_EQ(wsh_getFileNameW(nullptr, 0), nullptr);
    EXPECT_EQ(wsh_changeFileExtA(nullptr, "x"), nullptr);
    EXPECT_EQ(wsh_getRelativePathA("/a/", nullptr), nullptr);
    EXPECT_EQ(wsh_isExistingFileA(nullptr), 0);
    EXPECT_EQ(wsh_isDirectoryW(nullptr), 0);
    EXPECT_EQ(wsh_checkFolderA(nullptr, 1), -1);
    // 3 + 300 + 4 = 307 characters, which is over the limit for the results.
    const std::string longName = "/a/" + std::string(300, 'n') + ".txt";
    EXPECT_STREQ(wsh_getFileNameA(longName.c_str(), 1), "");
    EXPECT_STREQ(wsh_changeFileExtA(longName.c_str(), "log"), "");
    EXPECT_STREQ(wsh_getAbsPathA("/", longName.c_str()), "");
    const std::wstring longWide(400, L'\uD55C');
    EXPECT_STREQ(wsh_getAbsPathW(L"/", longWide.c_str()), L"");
    // 1 + 258 = 259 characters, or 260 with the terminator, still come back whole.
    const std::string fits = "/" + std::string(258, 'f');
    EXPECT_EQ(std::string(wsh_getAbsPathA("/", fits.c_str())), fits);
}

TEST(FileTests, TellFilesFromFolders) {
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before the checks.
    std::ofstream("file.txt") << "x";
    EXPECT_EQ(wsh_isExistingFileA("file.txt"), 1);
    EXPECT_EQ(wsh_isDirectoryA("file.txt"), 0);
    EXPECT_EQ(wsh_isExistingFileW(L"."), 0);
    EXPECT_EQ(wsh_isDirectoryW(L"."), 1);
    EXPECT_EQ(wsh_isExistingFileA("missing"), 0);
}

TEST(CheckFolder, ReplacesBlanksAndDotsThenCreates) {
    // The order of these calls matters: with 0 the function creates nothing and reports the
    // missing folder, with 1 it creates it, and the later call with 0 then finds it. Temp/x_y_z
    // must not exist beforehand.
    EXPECT_EQ(wsh_checkFolderA("Temp/x y.z", 0), -1);
    EXPECT_EQ(wsh_checkFolderA("Temp/x y.z", 1), 0);
    EXPECT_EQ(wsh_isDirectoryA("Temp/x_y_z"), 1);
    EXPECT_EQ(wsh_checkFolderW(L"Temp/x y.z", 0), 0);  // now it exists
    EXPECT_EQ(wsh_checkFolderW(L"Temp/\uD55C/sub/", 1), 0);
    EXPECT_EQ(wsh_isDirectoryW(L"Temp/\uD55C/sub"), 1);
    std::ofstream("plain") << "x";
    EXPECT_EQ(wsh_checkFolderA("plain/inside", 1), -2);  // a regular file stands in the way
}

}  // namespace
