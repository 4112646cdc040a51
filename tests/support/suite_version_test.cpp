// The suite version: header, loaded library and the library file's version resource tell one
// version, the project's.
#include <qx/support/version.h>
#include <qx/version.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(SuiteVersion, HeaderAndLibraryTellTheProjectVersion) {
    EXPECT_EQ(QX_VERSION_MAJOR, QX_PROJECT_VERSION_MAJOR);
    EXPECT_EQ(QX_VERSION_MINOR, QX_PROJECT_VERSION_MINOR);
    EXPECT_EQ(QX_VERSION_PATCH, QX_PROJECT_VERSION_PATCH);
    EXPECT_EQ(std::string(QX_VERSION_TEXT) + ".0", QX_PROJECT_VERSION_TEXT);

    const char* text = nullptr;
    EXPECT_EQ(QXL_GetSuiteVersion(&text), QX_VERSION);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, QX_VERSION_TEXT);
    // The text pointer is optional; the number comes back either way.
    EXPECT_EQ(QXL_GetSuiteVersion(nullptr), QX_VERSION);
}

TEST(SuiteVersion, NumbersOrderVersions) {
    // Each part has 8 bits, so 255 in the lower parts still stays below the next step: 0.255.255
    // is 65535 and 1.0.0 is 65536.
    EXPECT_LT(QX_MAKE_VERSION(0, 255, 255), QX_MAKE_VERSION(1, 0, 0));
    EXPECT_LT(QX_MAKE_VERSION(1, 1, 255), QX_MAKE_VERSION(1, 2, 0));
    EXPECT_LT(QX_MAKE_VERSION(1, 2, 3), QX_MAKE_VERSION(1, 2, 4));
    EXPECT_EQ(QX_MAKE_VERSION(1, 2, 3), 0x010203);
}

TEST(SuiteVersion, AgreesWithTheVersionResourceOfTheLibraryFile) {
    uint16_t file[4] = {};
    const std::string path = QX_VARNEL_FILE;
    // Name and product version are not asked for, hence the nulls. The path is widened byte by
    // byte, which holds for ASCII paths.
    ASSERT_EQ(QXL_GetVersionInfo(std::wstring(path.begin(), path.end()).c_str(), nullptr, 0, nullptr, file), 0);
    EXPECT_EQ(QX_MAKE_VERSION(file[0], file[1], file[2]), QXL_GetSuiteVersion(nullptr));
}

}  // namespace
