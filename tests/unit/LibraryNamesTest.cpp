#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "LibraryNames.h"

using namespace LibraryNames;

// Every name the new-name rule accepts must be one the library scan lists at the next start,
// or the library is lost. Checked over every name of up to five characters drawn from
// characters that the two rules treat specially.
TEST(LibraryNames, EveryAcceptedNameIsListedByTheLibraryScan) {
  const std::string alphabet = "a. 1/";
  std::vector<std::string> names{""};
  std::vector<std::string> accepted;
  for (std::size_t length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const std::string& stem : names)
      if (stem.size() == length - 1)
        for (char c : alphabet) longer.push_back(stem + c);
    names.insert(names.end(), longer.begin(), longer.end());
  }
  for (const std::string& name : names) {
    if (!newLibraryNameProblem(name).empty()) continue;
    accepted.push_back(name);
    EXPECT_TRUE(isLibraryEntry(name)) << '"' << name << '"';
  }
  // The rule must not pass by refusing everything: these shapes are all drawn above.
  for (const char* shape : {"a", "a.1", "a a", "1.aa", "a.a.a"})
    EXPECT_NE(std::find(accepted.begin(), accepted.end(), shape), accepted.end()) << shape;
}

TEST(LibraryNames, DeviceNamesAreRefusedInAnyCaseAndWithAnyExtension) {
  std::vector<std::string> devices = {"CON", "PRN", "AUX", "NUL"};
  for (char d = '1'; d <= '9'; ++d) {
    devices.push_back(std::string("COM") + d);
    devices.push_back(std::string("LPT") + d);
  }
  for (const std::string& device : devices) {
    std::string lower = device;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::vector<std::string> forms = {device, lower, lower + ".txt", device + ".a.b",
                                            device + " .mp"};
    for (const std::string& name : forms) {
      const std::string problem = newLibraryNameProblem(name);
      EXPECT_NE(problem.find("for a device"), std::string::npos) << name << ": " << problem;
    }
  }
  for (const char* near : {"COM0", "LPT10", "CONSOLE", "COM", "NULL", "xCON", "AUX1", "Con Air"})
    EXPECT_EQ(newLibraryNameProblem(near), "") << near;
}

// Windows takes the superscripts one, two and three as the digits of COM and LPT devices. The
// names come in the 8-bit code page's spelling and in UTF-8; both are refused as COM1 is.
struct SuperscriptDevice {
  const char* title;
  std::string name;
  std::string device;  // the part the reason names
};
void PrintTo(const SuperscriptDevice& c, std::ostream* os) { *os << c.title; }

class SuperscriptDeviceNames : public ::testing::TestWithParam<SuperscriptDevice> {};

TEST_P(SuperscriptDeviceNames, AreRefusedWithTheReasonOfCom1) {
  const SuperscriptDevice& c = GetParam();
  EXPECT_EQ(newLibraryNameProblem(c.name),
            "\"" + c.name + "\" cannot be a library name: Windows keeps the name \"" + c.device +
                "\" for a device.");
}

INSTANTIATE_TEST_SUITE_P(
    Names, SuperscriptDeviceNames,
    ::testing::Values(SuperscriptDevice{"Com1Utf8", "COM\xC2\xB9", "COM\xC2\xB9"},
                      SuperscriptDevice{"Com2Utf8", "COM\xC2\xB2", "COM\xC2\xB2"},
                      SuperscriptDevice{"Com3Utf8", "COM\xC2\xB3", "COM\xC2\xB3"},
                      SuperscriptDevice{"Lpt1Utf8", "LPT\xC2\xB9", "LPT\xC2\xB9"},
                      SuperscriptDevice{"Lpt2Utf8", "LPT\xC2\xB2", "LPT\xC2\xB2"},
                      SuperscriptDevice{"Lpt3Utf8", "LPT\xC2\xB3", "LPT\xC2\xB3"},
                      SuperscriptDevice{"Com1EightBit", "COM\xB9", "COM\xB9"},
                      SuperscriptDevice{"Lpt3EightBit", "LPT\xB3", "LPT\xB3"},
                      SuperscriptDevice{"LowerCaseWithExtension", "com\xC2\xB2.txt", "com\xC2\xB2"},
                      SuperscriptDevice{"BlanksBeforeExtension", "lpt\xB9 .a", "lpt\xB9"}),
    [](const auto& test) { return std::string(test.param.title); });

TEST(LibraryNames, OtherSuperscriptsAndLookAlikesAreNoDevices) {
  // Superscript zero and four, the acute accent beside the superscripts in both code pages, a
  // superscript after a further character.
  for (const char* name : {"COM\xE2\x81\xB0", "COM\xE2\x81\xB4", "COM\xC2\xB4", "COM\xB4",
                           "COM\xC2\xB9\xC2\xB9", "COMx\xC2\xB9", "COM\xC2"})
    EXPECT_EQ(newLibraryNameProblem(name).find("for a device"), std::string::npos) << name;
}

TEST(LibraryNames, PathLimitsHoldAtTheirBoundaries) {
  const std::string name = "Rock";
  auto folderOf = [](std::size_t length) { return std::string(length, 'f'); };

  EXPECT_EQ(pathLengthProblem(folderOf(kMaxFolderPath), name, ""), "");
  EXPECT_NE(pathLengthProblem(folderOf(kMaxFolderPath + 1), name, ""), "");

  // folder + "\" + file
  const std::string file(20, 'x');
  const std::size_t fits = kMaxFilePath - 1 - file.size();
  EXPECT_EQ(pathLengthProblem(folderOf(fits), name, file), "");
  const std::string tooLong = pathLengthProblem(folderOf(fits + 1), name, file);
  EXPECT_NE(tooLong.find('"' + file + '"'), std::string::npos) << tooLong;

  EXPECT_EQ(pathLengthProblem(folderOf(10), std::string(kMaxComponent, 'n'), ""), "");
  EXPECT_NE(pathLengthProblem(folderOf(10), std::string(kMaxComponent + 1, 'n'), ""), "");
}

TEST(LibraryNames, SameLibraryNameFoldsAsciiCaseOnly) {
  EXPECT_TRUE(sameLibraryName("Rock", "rOCK"));
  EXPECT_TRUE(sameLibraryName("Jazz 2.a", "JAZZ 2.A"));
  EXPECT_FALSE(sameLibraryName("Rock", "Rock "));
  EXPECT_FALSE(sameLibraryName("Rock", "Roc"));
  EXPECT_FALSE(sameLibraryName("[", "{"));  // 0x5B and 0x7B differ by 32 but are no letters
  EXPECT_FALSE(sameLibraryName("\xC9t\xE9", "\xE9t\xE9"));
}

// The scan's own filter keeps its behaviour.
TEST(LibraryNames, ScanFiltersAreUnchanged) {
  EXPECT_TRUE(isLibraryEntry("Rock"));
  EXPECT_TRUE(isLibraryEntry("Rock.ab"));
  EXPECT_FALSE(isLibraryEntry("Rock.abc"));
  EXPECT_FALSE(isLibraryEntry(".hidden"));
  EXPECT_FALSE(isFileListEntry("NoExtension"));
  EXPECT_TRUE(isFileListEntry("a.mp3"));
  EXPECT_EQ(extensionOf("a.b.cd"), ".cd");
}
