// The version functions against PE files built from resource scripts, and against the section our
// own libraries and programs carry: every query's value is the one the script wrote.
#include <qx/support/strings.h>
#include <qx/support/trace.h>
#include <qx/support/version.h>

#include "log_capture.h"
#include "pe_fixture.h"
#include "version_scripts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

using namespace qx_test;

// Lets each test hold its handle in a unique_ptr, which frees it on an early return from a failed
// assertion too. A null handle never reaches the deleter.
struct handle_deleter {
    void operator()(qxl_versionInfo_st* info) const { QXL_FreeVersionInfo(info); }
};
using version_handle = std::unique_ptr<qxl_versionInfo_st, handle_deleter>;

// Widens each byte by itself, which is right for ASCII texts such as the file names used here.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Copies the converted path at once, because the converter returns a slot of a ring that later
// calls reuse.
std::string default_log() { return scq_ws_to_utf8(QXL_GetDefaultLogPath()); }

// The five files are built once for all tests and loaded by relative name, so the tests must stay
// in the working folder where they were built.
class VersionInfo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returns quietly without the tools; SetUp() then skips each test, so none looks for the
        // absent files.
        if (!pe_tools_available()) return;
        // The first pair spells out its type, from which the bare braces after it take theirs.
        for (const auto& [name, script] : {std::pair{"two.dll", kTwoLanguages}, {"german.dll", kOneGerman},
                                           {"notable.dll", kNoTranslation}, {"missing.dll", kMissingValues},
                                           {"noversion.dll", kNoVersion}})
            ASSERT_TRUE(build_pe(script, name)) << name;
    }
    void SetUp() override {
        if (!pe_tools_available()) GTEST_SKIP() << "mingw-w64 windres and ld are not installed";
        // Set again before each test because the first one changes it. LC_ALL and LC_MESSAGES
        // would take precedence over LANG, so they have to go.
        setenv("LANG", "C", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
    }
    static version_handle load(const char* file) { return version_handle(QXL_LoadVersionInfo(wide(file).c_str())); }
};

// A table is named by language and code page in hex: 0x412 with 1200 is "041204B0". With exactly
// one translation that one is used; otherwise the user's language picks the table. A value missing
// in the chosen table is not looked up in another, so the Korean user gets -160 for the
// description that only the English table has.
TEST_F(VersionInfo, QueryFindsEachValueInTheTableItsRulesChoose) {
    struct case_st {
        const char* file;
        const char* lang;  // the user's language decides where there is not exactly one translation
        const wchar_t* key;
        int code;
        const wchar_t* value;
    } const cases[] = {
        {"two.dll", "C", QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), 0, L"Example Viewer"},
        {"two.dll", "ko_KR.UTF-8", QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), 0, L"Example Viewer KR"},
        {"two.dll", "ko_KR.UTF-8", QXL_VERSION_KEY(QXL_VK_FILE_DESCRIPTION), -160, L""},
        {"two.dll", "de_DE.UTF-8", QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), -160, L""},  // no 040704B0 table
        {"two.dll", "C", L"productname", 0, L"Example Viewer"},  // names compare without case
        {"german.dll", "ko_KR.UTF-8", QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), 0, L"Beispiel"},  // the one entry wins
        {"german.dll", "C", L"Assembly version", 0, L"9.8.7.6"},
        {"notable.dll", "C", QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), 0, L"No Table"},
        {"notable.dll", "C", QXL_VERSION_KEY(QXL_VK_COMMENTS), 0, L""},  // empty, but there
        {"notable.dll", "C", QXL_VERSION_KEY(QXL_VK_SPECIAL_BUILD), -160, L""},
        {"missing.dll", "C", QXL_VERSION_KEY(QXL_VK_COMPANY_NAME), 0, L"Only Company"},
        {"missing.dll", "C", QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), -160, L""},
    };
    for (const case_st& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " LANG=" + c.lang);
        // Set before the file is loaded and queried, so the case holds whichever of the two steps
        // reads the language.
        setenv("LANG", c.lang, 1);
        const version_handle info = load(c.file);
        ASSERT_NE(info, nullptr);
        // Filled beforehand so that an empty value with code 0 must really have been written.
        wchar_t buffer[64] = L"unchanged";
        EXPECT_EQ(QXL_QueryVersionInfo(info.get(), c.key, buffer, 64), c.code);
        // A null buffer with size 0 asks only whether the value exists and must give the same code
        // as the full query.
        EXPECT_EQ(QXL_QueryVersionInfo(info.get(), c.key, nullptr, 0), c.code);  // existence alone
        if (c.code == 0) {
            EXPECT_STREQ(buffer, c.value);
        }
    }
}

TEST_F(VersionInfo, QueryRefusesBadHandlesKeysAndBuffers) {
    const version_handle info = load("two.dll");
    ASSERT_NE(info, nullptr);
    wchar_t buffer[16] = L"unchanged";
    EXPECT_EQ(QXL_QueryVersionInfo(nullptr, QXL_VERSION_KEY(10), buffer, 16), -1);
    EXPECT_EQ(QXL_QueryVersionInfoLCP(nullptr, QXL_VERSION_KEY(10), buffer, 16), -1);
    // Keys may be small numbers in place of text pointers: 10 is accepted while 0, 13 and these
    // larger ones are refused. They must be recognised as numbers, because reading them as an
    // address would crash.
    for (uintptr_t key : {uintptr_t{0}, uintptr_t{13}, uintptr_t{0x1234}, uintptr_t{0xFFFF}}) {
        EXPECT_EQ(QXL_QueryVersionInfo(info.get(), QXL_VERSION_KEY(key), buffer, 16), -2) << key;
        EXPECT_EQ(QXL_QueryVersionInfoLCP(info.get(), QXL_VERSION_KEY(key), buffer, 16), -2) << key;
    }
    // A size of 0 is allowed only together with a null buffer; with a real buffer it is an error.
    for (int size : {0, -1}) {
        EXPECT_EQ(QXL_QueryVersionInfo(info.get(), QXL_VERSION_KEY(10), buffer, size), -2) << size;
        EXPECT_EQ(QXL_QueryVersionInfoLCP(info.get(), QXL_VERSION_KEY(10), buffer, size), -2) << size;
    }
    // The query over all languages has no such existence form and needs a buffer.
    EXPECT_EQ(QXL_QueryVersionInfoLCP(info.get(), QXL_VERSION_KEY(10), nullptr, 16), -2);
    // None of the refused calls above may have written anything.
    EXPECT_STREQ(buffer, L"unchanged");
}

TEST_F(VersionInfo, ValuesLongerThanTheBufferAreCutWithTheirTerminator) {
    const version_handle info = load("notable.dll");
    ASSERT_NE(info, nullptr);
    // One more than the value's length for the terminator, so this first read is complete and
    // serves as the measure for the cut ones.
    wchar_t whole[kLongValueChars + 1];
    ASSERT_EQ(QXL_QueryVersionInfo(info.get(), QXL_VERSION_KEY(QXL_VK_LEGAL_COPYRIGHT), whole, kLongValueChars + 1), 0);
    EXPECT_EQ(std::wcslen(whole), static_cast<std::size_t>(kLongValueChars));
    // Size 1 leaves room for the terminator alone, 10 gives nine characters, and 372 loses just
    // the last one. A cut still returns 0.
    for (int size : {1, 2, 10, kLongValueChars}) {
        // The eight extra # characters lie behind the size told to the function and must still be
        // there afterwards.
        std::wstring buffer(size + 8, L'#');
        ASSERT_EQ(QXL_QueryVersionInfo(info.get(), QXL_VERSION_KEY(QXL_VK_LEGAL_COPYRIGHT), buffer.data(), size), 0);
        EXPECT_EQ(std::wstring(buffer.c_str()), std::wstring(whole, static_cast<std::size_t>(size - 1))) << size;
        EXPECT_EQ(buffer.substr(static_cast<std::size_t>(size)), std::wstring(8, L'#')) << size;
    }
}

TEST_F(VersionInfo, LanguageVariantsAreCollectedFromEveryTranslation) {
    const version_handle two = load("two.dll");
    const version_handle notable = load("notable.dll");
    ASSERT_TRUE(two && notable);
    wchar_t buffer[128];
    // The result counts the translations that have the value, and the buffer gets one "table =
    // value" line for each.
    EXPECT_EQ(QXL_QueryVersionInfoLCP(two.get(), QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), buffer, 128), 2);
    EXPECT_STREQ(buffer, L"040904B0 = Example Viewer\n041204B0 = Example Viewer KR");
    EXPECT_EQ(QXL_QueryVersionInfoLCP(two.get(), QXL_VERSION_KEY(QXL_VK_FILE_DESCRIPTION), buffer, 128), 1);
    EXPECT_STREQ(buffer, L"040904B0 = Two-language test library");
    EXPECT_EQ(QXL_QueryVersionInfoLCP(two.get(), QXL_VERSION_KEY(QXL_VK_SPECIAL_BUILD), buffer, 128), 0);
    EXPECT_STREQ(buffer, L"");
    // The count stays 2 although the text is cut: 12 places hold the 11 characters of "040904B0 =
    // " and the terminator.
    EXPECT_EQ(QXL_QueryVersionInfoLCP(two.get(), QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), buffer, 12), 2);
    EXPECT_STREQ(buffer, L"040904B0 = ");
    // The file does have a product name, but without a translation table there is no list of
    // languages to go through.
    EXPECT_EQ(QXL_QueryVersionInfoLCP(notable.get(), QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), buffer, 128), -4);
}

TEST_F(VersionInfo, GetVersionInfoReadsNameAndVersionsOrReportsAMask) {
    struct case_st {
        const char* file;
        // The low byte of -160 is 0x60. A missing name counts once, the two versions twice and
        // four times, so all three missing give 0x60 | 0xC0 | 0x180 = 0x1E0. -1 stands for no
        // version resource at all.
        int code;
        const wchar_t* name;
        // Version texts are split at the dots, and each part gives its leading number or 0. "1, 0,
        // 0, 1" has no dots and becomes 1,0,0,0; "70000.2.x3.4.5" becomes 0,2,0,4, with the fifth
        // part dropped.
        uint16_t product[4], fileVersion[4];
    } const cases[] = {
        {"two.dll", 0, L"Example Viewer", {3, 0, 0, 0}, {4, 10, 200, 7}},
        {"german.dll", 0, L"Beispiel", {9, 8, 7, 6}, {1, 0, 0, 0}},    // the assembly version comes first
        {"notable.dll", 0, L"No Table", {0, 2, 0, 4}, {7, 8, 0, 0}},  // 70000 is too large, x3 no number
        {"missing.dll", 0x60 | 2 * 0x60 | 4 * 0x60, L"", {}, {}},     // -160 three times
        {"noversion.dll", -1, L"", {}, {}},
        {"no-such-file.dll", -1, L"", {}, {}},
    };
    for (const case_st& c : cases) {
        SCOPED_TRACE(c.file);
        wchar_t name[32] = L"";
        // Filled with ones so that the expected zeros must have been written.
        uint16_t product[4] = {1, 1, 1, 1}, fileVersion[4] = {1, 1, 1, 1};
        ASSERT_EQ(QXL_GetVersionInfo(wide(c.file).c_str(), name, 32, product, fileVersion), c.code);
        // The output arrays are compared only after success.
        if (c.code != 0) continue;
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(std::vector<uint16_t>(product, product + 4), std::vector<uint16_t>(c.product, c.product + 4));
        EXPECT_EQ(std::vector<uint16_t>(fileVersion, fileVersion + 4),
                  std::vector<uint16_t>(c.fileVersion, c.fileVersion + 4));
    }
}

TEST_F(VersionInfo, GetVersionInfoTracesWhatItFoundAndWhatWasMissing) {
    // Earlier calls may have written to the same log, so its length is taken first and only the
    // text after it is compared.
    const std::string log = qx_test::read_file(default_log());
    ASSERT_EQ(QXL_GetVersionInfo(L"two.dll", nullptr, 0, nullptr, nullptr), 0);  // only the file name
    wchar_t name[32];
    uint16_t version[4];
    // One array serves for both versions because its content is not looked at; the call is made
    // for its log lines.
    EXPECT_NE(QXL_GetVersionInfo(L"missing.dll", name, 32, version, version), 0);
    const std::string written = qx_test::read_file(default_log()).substr(log.size());
    EXPECT_EQ(written,
              "\r\nQXL_GetVersionInfo(two.dll)\r\n"
              "\r\nQXL_GetVersionInfo(missing.dll)\r\n"
              " - ProductName     = (61) No data available\r\n"
              " - ProductVersion  = (61) No data available\r\n"
              " - FileVersion     = (61) No data available\r\n");
}

TEST_F(VersionInfo, GetVersionInfoLcpFillsThreeParts) {
    // One buffer holds three parts of equal size, each with its own terminator: product names,
    // company names, descriptions. A caller that gives less than three parts would be written past
    // its end.
    std::wstring buffer(3 * QXL_VERSION_LCP_PART, L'#');
    ASSERT_EQ(QXL_GetVersionInfoLCP(L"two.dll", buffer.data()), 0);
    EXPECT_STREQ(buffer.c_str(), L"040904B0 = Example Viewer\n041204B0 = Example Viewer KR");
    EXPECT_STREQ(buffer.c_str() + QXL_VERSION_LCP_PART, L"040904B0 = Example Works\n041204B0 = Example Works KR");
    EXPECT_STREQ(buffer.c_str() + 2 * QXL_VERSION_LCP_PART, L"040904B0 = Two-language test library");
    // The three failures keep their own codes: no translation table -3, no buffer -2, no version
    // resource -1.
    EXPECT_EQ(QXL_GetVersionInfoLCP(L"notable.dll", buffer.data()), -3);
    EXPECT_EQ(QXL_GetVersionInfoLCP(L"two.dll", nullptr), -2);
    EXPECT_EQ(QXL_GetVersionInfoLCP(L"noversion.dll", buffer.data()), -1);
}

TEST_F(VersionInfo, FilesThatAreNotPeOrElfOrNotRegularGiveNoHandle) {
    // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
    // the test here.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);  // opening it must not wait for a writer
    std::filesystem::create_directory("folder");
    // Begins like a PE file but ends after two bytes, before any header field can be read.
    qx_test::write_bytes("text", {'M', 'Z'});
    for (const char* path : {"pipe", "folder", "text", "", QX_ELF_WITHOUT_VERSION}) {
        EXPECT_EQ(load(path), nullptr) << path;
        EXPECT_EQ(QXL_GetVersionInfo(wide(path).c_str(), nullptr, 0, nullptr, nullptr), -1) << path;
    }
}

TEST(OwnVersion, OurLibrariesCarryTheProjectVersion) {
    const std::wstring version = wide(QX_PROJECT_VERSION_TEXT);
    for (const char* library : {QX_VARNEL_FILE, QX_TESSALY_FILE}) {
        SCOPED_TRACE(library);
        const version_handle info(QXL_LoadVersionInfo(wide(library).c_str()));
        ASSERT_NE(info, nullptr);
        wchar_t buffer[64];
        ASSERT_EQ(QXL_QueryVersionInfo(info.get(), QXL_VERSION_KEY(QXL_VK_FILE_VERSION), buffer, 64), 0);
        // The wstring on one side makes this compare the characters, not the addresses.
        EXPECT_EQ(buffer, version);
        ASSERT_EQ(QXL_QueryVersionInfo(info.get(), QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), buffer, 64), 0);
        EXPECT_STREQ(buffer, L"QX video suite");
        ASSERT_EQ(QXL_QueryVersionInfo(info.get(), QXL_VERSION_KEY(QXL_VK_ORIGINAL_FILENAME), buffer, 64), 0);
        // The stored name must equal the library's file name on disk, so renaming the library
        // means changing its version data too.
        EXPECT_EQ(buffer, std::filesystem::path(library).filename().wstring());
        EXPECT_EQ(QXL_QueryVersionInfoLCP(info.get(), QXL_VERSION_KEY(QXL_VK_PRODUCT_NAME), buffer, 64), 1);
        EXPECT_STREQ(buffer, L"040904B0 = QX video suite");
    }
    uint16_t product[4], file[4];
    ASSERT_EQ(QXL_GetVersionInfo(wide(QX_VARNEL_FILE).c_str(), nullptr, 0, product, file), 0);
    // The project has three parts; the fourth number of both versions is 0.
    const std::vector<uint16_t> expected = {QX_PROJECT_VERSION_MAJOR, QX_PROJECT_VERSION_MINOR, QX_PROJECT_VERSION_PATCH, 0};
    EXPECT_EQ(std::vector<uint16_t>(file, file + 4), expected);
    EXPECT_EQ(std::vector<uint16_t>(product, product + 4), expected);
}

// Null stands for the running program, so the expected name is that of this test executable and
// must change together with it.
TEST(OwnVersion, NullPathReadsTheHostProgramsOwnSection) {
    const version_handle info(QXL_LoadVersionInfo(nullptr));
    ASSERT_NE(info, nullptr);
    wchar_t buffer[64];
    ASSERT_EQ(QXL_QueryVersionInfo(info.get(), QXL_VERSION_KEY(QXL_VK_INTERNAL_NAME), buffer, 64), 0);
    EXPECT_STREQ(buffer, L"varnel_version_tests");
}

}  // namespace
