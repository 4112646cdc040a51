// Tests run once per catalogue file: failure messages show the file, and each test is named
// after it.
#pragma once

#include <qx_test/media.h>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace qx_test::media {
inline void PrintTo(const recipe_st& r, std::ostream* os) { *os << r.name; }
}  // namespace qx_test::media

namespace qx_test {

// The file's name with every character but letters and digits as '_'.
inline std::string catalogue_test_name(const ::testing::TestParamInfo<media::recipe_st>& info) {
    std::string s = info.param.name;
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

}  // namespace qx_test
