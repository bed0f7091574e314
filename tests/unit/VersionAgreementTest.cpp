// Every place that tells Molvane's version tells the project's own (CMakeLists.txt): the files
// the build makes from it, the package's changelog, and what the README and the Windows notes
// say a user will find.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fsys = std::filesystem;

namespace {

const std::string kVersion = MOLVANE_PROJECT_VERSION;
const std::string kReleaseDate = MOLVANE_RELEASE_DATE;  // YYYY-MM-DD
const fsys::path kSource = MOLVANE_SOURCE_DIR;
const fsys::path kBuild = MOLVANE_BINARY_DIR;

std::string readText(const fsys::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Place {
  const char* name;  // the case's name
  const char* what;
  fsys::path file;
  // Its first group is the version, its second (when there is one) the release's day.
  const char* pattern;
};

void PrintTo(const Place& place, std::ostream* os) { *os << place.what; }

class VersionAgreement : public ::testing::TestWithParam<Place> {};

TEST_P(VersionAgreement, TellsTheProjectsVersion) {
  const Place& place = GetParam();
  const std::string text = readText(place.file);
  ASSERT_FALSE(text.empty()) << place.file << " is missing or empty";
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(place.pattern))) << place.file;
  EXPECT_EQ(m[1].str(), kVersion) << place.what;
  if (m.size() > 2) {
    EXPECT_EQ(m[2].str(), kReleaseDate) << place.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, VersionAgreement,
    ::testing::Values(
        Place{"AppStreamRelease", "the AppStream release", kBuild / "res" / "io.example.Molvane.metainfo.xml",
              R"re(<release\s+version="([^"]*)"\s+date="([^"]*)")re"},
        Place{"MolvaneManualPage", "molvane's manual page", kBuild / "doc" / "molvane.1",
              R"re(\.TH MOLVANE 1 \S+ "Molvane ([^"]*)")re"},
        Place{"MolvaneSetupManualPage", "molvane-setup's manual page", kBuild / "doc" / "molvane-setup.1",
              R"re(\.TH MOLVANE-SETUP 1 \S+ "Molvane ([^"]*)")re"},
        Place{"ChangelogLatestEntry", "the changelog's latest entry", kSource / "res" / "deb" / "changelog",
              R"(^molvane \(([^)]*)\))"}),
    [](const ::testing::TestParamInfo<Place>& place) { return std::string(place.param.name); });

// The changelog's latest entry is dated the day of the AppStream release.
TEST(VersionAgreementDates, ChangelogsLatestEntryIsDatedTheReleaseDay) {
  const std::string changelog = readText(kSource / "res" / "deb" / "changelog");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(changelog, m,
                                std::regex(R"(\n -- [^\n]*>  \w{3}, (\d{2}) (\w{3}) (\d{4}) )")));
  const std::vector<std::string> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::size_t month = 0;
  while (month < months.size() && months[month] != m[2].str()) ++month;
  ASSERT_LT(month, months.size()) << m[2].str();
  const std::string day = m[3].str() + "-" + (month < 9 ? "0" : "") + std::to_string(month + 1) +
                          "-" + m[1].str();
  EXPECT_EQ(day, kReleaseDate);
}

// What the README and the Windows notes name: each version a.b.c.d, each installer and each
// package file.
TEST(VersionAgreementDocs, EveryVersionTheDocsNameIsTheProjects) {
  const std::regex named(
      R"((\b\d+\.\d+\.\d+\.\d+\b)|Molvane-([0-9.]+)-Setup\.exe|molvane_([0-9.]+)_amd64\.deb)");
  for (const fsys::path& file : {kSource / "README.md", kSource / "docs" / "windows.md"}) {
    const std::string text = readText(file);
    ASSERT_FALSE(text.empty()) << file;
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it) {
      const std::smatch& m = *it;
      const std::string version = m[1].matched ? m[1].str() : m[2].matched ? m[2].str() : m[3].str();
      EXPECT_EQ(version, kVersion) << file.filename() << " names " << m[0].str();
    }
  }
}

}  // namespace

#endif  // !_WIN32
