// Resource scripts of the version fixtures, with the values the tests expect back.
#pragma once

namespace qx_test {

// English and Korean tables, both in the translation table.
inline constexpr char kTwoLanguages[] = R"(1 VERSIONINFO
FILEVERSION 4,10,200,7
PRODUCTVERSION 3,0,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Example Works"
      VALUE "FileDescription", "Two-language test library"
      VALUE "FileVersion", "4.10.200.7"
      VALUE "ProductName", "Example Viewer"
      VALUE "ProductVersion", "3.0"
    END
    BLOCK "041204B0"
    BEGIN
      VALUE "CompanyName", "Example Works KR"
      VALUE "ProductName", "Example Viewer KR"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200, 0x412, 1200
  END
END
)";

// One German table in code page 1252, the only translation; an assembly version beside the product version.
inline constexpr char kOneGerman[] = R"(1 VERSIONINFO
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040704E4"
    BEGIN
      VALUE "ProductName", "Beispiel"
      VALUE "FileVersion", "1, 0, 0, 1"
      VALUE "ProductVersion", "5.5"
      VALUE "Assembly version", "9.8.7.6"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x407, 1252
  END
END
)";

// No translation table; an empty value, a long value and version texts that do not parse whole.
inline constexpr char kNoTranslation[] = R"(1 VERSIONINFO
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "ProductName", "No Table"
      VALUE "ProductVersion", "70000.2.x3.4.5"
      VALUE "FileVersion", " 7 .8"
      VALUE "Comments", ""
      VALUE "LegalCopyright", "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    END
  END
END
)";

// One translation whose table lacks the product name and both versions.
inline constexpr char kMissingValues[] = R"(1 VERSIONINFO
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Only Company"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
)";

// Resources, but no version resource among them.
inline constexpr char kNoVersion[] = R"(1 RCDATA
BEGIN
  "not a version"
END
)";

inline constexpr int kLongValueChars = 372;

}  // namespace qx_test
