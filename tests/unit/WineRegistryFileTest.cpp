// Reading a default value out of a Wine prefix's registry file, in Wine's own text format.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include "TempDir.h"
#include "posix/WineRegistryFile.h"

// Each case gives a value's text from just after its opening quote. unescape returns the text up
// to the closing quote with Wine's escapes undone, or nullopt when no closing quote ends it.
// Anything after that quote is not read, as the second case shows. A \x escape with two or four
// hexadecimal digits becomes that code unit in UTF-8, and a surrogate pair of two such escapes
// joins into one four-byte character.
TEST(WineRegistryFile, UnescapesWinesText) {
  const struct {
    const char* escaped;  // from just after the opening quote
    std::optional<std::string> text;
  } cases[] = {
      {R"(C:\\Program Files\\iTunes\\iTunes.exe")", "C:\\Program Files\\iTunes\\iTunes.exe"},
      {R"(say \"hi\"" and more)", "say \"hi\""},
      {R"(M\xfcsik")", "M\xc3\xbcsik"},                   // two hexadecimal digits
      {R"(\x97f3\x697d")", "\xe9\x9f\xb3\xe6\xa5\xbd"},    // four, outside Latin
      {R"(\xd83c\xdfb5")", "\xf0\x9f\x8e\xb5"},            // a surrogate pair
      {R"(tab\there\101")", "tab\there" "A"},              // a letter and an octal escape
      {R"(no closing quote)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(WineRegistryFile::unescape(c.escaped), c.text);
  }
}

// The file mixes \n and \r\n line ends, named values, a dword default and a str(2) default.
TEST(WineRegistryFile, FindsAKeysDefaultTextWithoutRegardToCase) {
  TempDir dir;
  const auto file = dir.path() / "system.reg";
  writeText(file,
            "WINE REGISTRY Version 2\n"
            ";; All keys relative to \\\\Machine\n\n"
            "#arch=win64\n\n"
            "[Software\\\\Apple Computer, Inc.\\\\iTunes] 1700000000\n"
            "#time=1d9a\n"
            "\"InstallDir\"=\"C:\\\\Program Files\\\\iTunes\\\\\"\n\n"
            "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\iTunes.exe] 1700000000\r\n"
            "@=\"C:\\\\Program Files\\\\iTunes\\\\iTunes.exe\"\r\n\r\n"
            "[Software\\\\Numbers] 1700000000\n"
            "@=dword:00000001\n\n"
            "[Software\\\\Expanded] 1700000000\n"
            "\"Other\"=\"not the default\"\n"
            "@=str(2):\"%ProgramFiles%\\\\x.exe\"\n");
  // The query uses single backslashes and other letter case, while the file doubles each backslash
  // in its key lines.
  const std::string appPaths = "SOFTWARE\\MICROSOFT\\Windows\\CurrentVersion\\App Paths\\ITUNES.EXE";
  EXPECT_EQ(WineRegistryFile::defaultText(file.string(), appPaths),
            "C:\\Program Files\\iTunes\\iTunes.exe");
  // An expandable str(2) value comes back as stored, with %ProgramFiles% left unexpanded.
  EXPECT_EQ(WineRegistryFile::defaultText(file.string(), "Software\\Expanded"),
            "%ProgramFiles%\\x.exe");
  // Only text defaults are returned: a dword default, a key with only named values, a missing key
  // and a missing file all give nullopt.
  EXPECT_EQ(WineRegistryFile::defaultText(file.string(), "Software\\Numbers"), std::nullopt);
  EXPECT_EQ(WineRegistryFile::defaultText(file.string(), "Software\\Apple Computer, Inc.\\iTunes"),
            std::nullopt);
  EXPECT_EQ(WineRegistryFile::defaultText(file.string(), "Software\\Missing"), std::nullopt);
  EXPECT_EQ(WineRegistryFile::defaultText((dir.path() / "user.reg").string(), appPaths),
            std::nullopt);
}

#endif
