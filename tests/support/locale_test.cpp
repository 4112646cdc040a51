/*
 * Checks that QXL_SetLibraryLocale() leaves a host locale other than plain C alone, answering 0,
 * and replaces plain C by a UTF-8 one, answering 1.
 */
#include <qx/support/locale.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

TEST(LibraryLocale, KeepsAHostLocaleThatIsNotPlainC) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(QXL_SetLibraryLocale(), 0);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
}

TEST(LibraryLocale, ReplacesThePlainCLocaleWithAUtf8One) {
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(QXL_SetLibraryLocale(), 1);
    EXPECT_NE(std::strstr(std::setlocale(LC_CTYPE, nullptr), "UTF-8"), nullptr);
}
