/*
 * Checks how chooseMusicFolder picks between two candidate music folders: the one built from
 * "HOMEDRIVE" and "HOMEPATH", and the system's own. It also checks how FolderNames compares folder
 * names. A parameterised table builds both candidates in a temporary folder through arrange, then
 * expects the chosen index, the hasITunes flag and the list of folders looked at. Separate fixture
 * tests cover three cases: an empty candidate, one folder spelled twice with different case and a
 * trailing separator, and trailing separators removed from the result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FolderNames.h"
#include "MolvaneHome.h"
#include "MusicFolderChoice.h"
#include "TempDir.h"

namespace stdfs = std::filesystem;

namespace {

// What one candidate folder holds when the choice is made.
enum class Holds { Nothing, Missing, ITunes, Libraries, Both, ITunesAsFile };

struct ChoiceCase {
  const char* name;
  Holds written;  // the folder built from "HOMEDRIVE" and "HOMEPATH"
  Holds system;   // the system's own Music folder
  // Index into the candidate vector that Chooses builds, which always lists the written folder
  // first and the system's second.
  int chosen;     // 0: the written folder, 1: the system's
  bool hasITunes;
};

// Lets googletest print a failing row by its name rather than as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class MusicFolderChoiceTable : public ::testing::TestWithParam<ChoiceCase> {
protected:
  TempDir temp;
  SystemFileSystem files;

  // Missing creates nothing at all, while Nothing creates an empty folder. ITunesAsFile puts a
  // regular file where the "iTunes" folder would be, so the rows using it show that only a
  // directory counts. The return value is the folder in the program's own path form, which is the
  // form chooseMusicFolder is given.
  std::string arrange(const std::string& name, Holds holds) {
    const stdfs::path folder = temp.path() / name;
    if (holds != Holds::Missing) stdfs::create_directories(folder);
    if (holds == Holds::ITunes || holds == Holds::Both) stdfs::create_directory(folder / "iTunes");
    if (holds == Holds::Libraries || holds == Holds::Both)
      stdfs::create_directory(folder / "Molvane");
    if (holds == Holds::ITunesAsFile) writeText(folder / "iTunes", "not a folder");
    return toProgramPath(folder);
  }
};

TEST_P(MusicFolderChoiceTable, Chooses) {
  const ChoiceCase& c = GetParam();
  // The order matters: c.chosen indexes this vector, so 0 is the written folder and 1 the
  // system's.
  const std::vector<std::string> candidates = {arrange("My Music", c.written),
                                               arrange("Music", c.system)};
  const MusicFolderChoice choice = chooseMusicFolder(candidates, files);
  EXPECT_EQ(choice.folder, candidates[static_cast<std::size_t>(c.chosen)]);
  EXPECT_EQ(choice.hasITunes, c.hasITunes);
  // Both candidates are distinct and non-empty in every row, so both must be reported as looked
  // at, whichever one wins.
  EXPECT_EQ(choice.lookedAt, candidates);
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, MusicFolderChoiceTable,
    ::testing::Values(
        // Where the folders always were: nothing changes, whatever the system's folder holds.
        ChoiceCase{"WrittenHoldsITunes", Holds::ITunes, Holds::Nothing, 0, true},
        ChoiceCase{"BothHoldITunes", Holds::ITunes, Holds::ITunes, 0, true},
        ChoiceCase{"WrittenHoldsEverything", Holds::Both, Holds::Both, 0, true},
        // A moved Music folder, or a Wine prefix: only the system's folder leads to iTunes.
        ChoiceCase{"OnlySystemHoldsITunes", Holds::Nothing, Holds::ITunes, 1, true},
        ChoiceCase{"WrittenMissingSystemHoldsITunes", Holds::Missing, Holds::ITunes, 1, true},
        ChoiceCase{"ITunesOutranksLibraries", Holds::Libraries, Holds::ITunes, 1, true},
        ChoiceCase{"ITunesBesideLibrariesOutranksLibrariesAlone", Holds::Libraries, Holds::Both,
                   1, true},
        // No iTunes anywhere: the libraries are kept where they are.
        ChoiceCase{"OnlyWrittenHoldsLibraries", Holds::Libraries, Holds::Nothing, 0, false},
        ChoiceCase{"OnlySystemHoldsLibraries", Holds::Nothing, Holds::Libraries, 1, false},
        ChoiceCase{"BothHoldLibraries", Holds::Libraries, Holds::Libraries, 0, false},
        // Nothing anywhere: the written folder, as always.
        ChoiceCase{"NeitherHoldsAnything", Holds::Nothing, Holds::Nothing, 0, false},
        ChoiceCase{"NeitherExists", Holds::Missing, Holds::Missing, 0, false},
        ChoiceCase{"AFileNamedITunesIsNoITunesFolder", Holds::ITunesAsFile, Holds::Nothing, 0,
                   false},
        ChoiceCase{"AFileNamedITunesIsPassedOver", Holds::ITunesAsFile, Holds::ITunes, 1, true}),
    [](const ::testing::TestParamInfo<ChoiceCase>& p) { return std::string(p.param.name); });

struct MusicFolderChoiceTest : ::testing::Test {
  TempDir temp;
  SystemFileSystem files;
  // Nothing creates this folder unless a test makes it, so in most tests it does not exist.
  std::string written = toProgramPath(temp.path() / "home" / "My Documents" / "My Music");
};

TEST_F(MusicFolderChoiceTest, AnUnknownSystemFolderLeavesTheWrittenOneAlone) {
  // An empty second candidate is skipped entirely: it appears neither as the result nor in
  // lookedAt.
  const MusicFolderChoice choice = chooseMusicFolder({written, ""}, files);
  EXPECT_EQ(choice.folder, written);
  EXPECT_EQ(choice.lookedAt, std::vector<std::string>{written});
  EXPECT_FALSE(choice.hasITunes);
}

TEST_F(MusicFolderChoiceTest, TheSameFolderNamedTwiceIsLookedAtOnce) {
  stdfs::create_directories(temp.path() / "home" / "My Documents" / "My Music" / "iTunes");
  // Appending one separator and upper-casing the ASCII letters gives a different spelling of the
  // same folder. lookedAt keeps only the first spelling.
  std::string other = written + "\\";
  for (char& c : other)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const MusicFolderChoice choice = chooseMusicFolder({written, other}, files);
  EXPECT_EQ(choice.lookedAt, std::vector<std::string>{written});
  EXPECT_EQ(choice.folder, written);
}

TEST_F(MusicFolderChoiceTest, TrailingSeparatorsAreDropped) {
  stdfs::create_directories(temp.path() / "Music" / "iTunes");
  const std::string system = toProgramPath(temp.path() / "Music");
  // The written folder does not exist here and the system's holds "iTunes", so the system's is
  // chosen. Both trailing backslashes are gone from the folder returned and from lookedAt.
  const MusicFolderChoice choice = chooseMusicFolder({written, system + "\\\\"}, files);
  EXPECT_EQ(choice.folder, system);
  EXPECT_EQ(choice.lookedAt, (std::vector<std::string>{written, system}));
}

// In these cases, "/" becomes "\", repeated separators shrink to one except the leading pair of a
// network path, and a trailing one is dropped unless it is the whole path. ASCII letters are
// upper-cased, while the two non-ASCII bytes pass through unchanged.
TEST(FolderNames, ComparableMakesSeparatorsAndCaseAlike) {
  struct Case {
    const char* path;
    const char* comparable;
  };
  for (const Case c : {Case{"C:\\Users\\Ann\\Music", "C:\\USERS\\ANN\\MUSIC"},
                       Case{"c:/users/ann/music/", "C:\\USERS\\ANN\\MUSIC"},
                       Case{"C:\\Users\\\\Ann\\\\\\Music\\\\", "C:\\USERS\\ANN\\MUSIC"},
                       Case{"\\\\server\\share\\Music", "\\\\SERVER\\SHARE\\MUSIC"},
                       Case{"\\home\\ann\\Music", "\\HOME\\ANN\\MUSIC"},
                       Case{"\\", "\\"},
                       Case{"M\xc3\xbcsik", "M\xc3\xbcSIK"}})
    EXPECT_EQ(FolderNames::comparable(c.path), c.comparable) << c.path;
}

// A path is not the same as its parent or as a longer sibling name, and drive letters count. Case
// and separator style do not: "c:/music/itunes/" matches "C:\Music\iTunes".
TEST(FolderNames, DifferentFoldersStayDifferent) {
  SystemFileSystem files;
  EXPECT_FALSE(FolderNames::sameFolder(files, "C:\\Music\\iTunes", "C:\\Music\\iTunes 2"));
  EXPECT_FALSE(FolderNames::sameFolder(files, "C:\\Music\\iTunes", "D:\\Music\\iTunes"));
  EXPECT_FALSE(FolderNames::sameFolder(files, "C:\\Music", "C:\\Music\\iTunes"));
  EXPECT_TRUE(FolderNames::sameFolder(files, "C:\\Music\\iTunes", "c:/music/itunes/"));
}

}  // namespace
