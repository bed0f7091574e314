/*
 * Exercises `LibrarySwitch::renameLibrary` and `recover` on real folders under a temporary
 * directory. It covers plain renames and a crash injected at every file-system step, followed by
 * recovery. It also covers failures before or after each step, a folder that cannot be renamed, a
 * store callback that throws, and leftover or malformed journals. `RenameScene` gives each library
 * a file holding the library's first name, so a "folder=content" entry shows which folder moved
 * where. Its store callback records the name the switch stores. The switch's journal is
 * ".molvane-switch" in the libraries root, and each attempt uses a fresh folder from `next()`, so
 * no attempt sees another's leftovers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ERegistryException.h"
#include "FaultyFileSystem.h"
#include "LibrarySwitch.h"
#include "Locations.h"
#include "StepFaultFileSystem.h"
#include "TempDir.h"

#if defined(_WIN32)
#include "win32/Win32FileSystem.h"
using SystemFileSystem = Win32FileSystem;
#else
#include "posix/PosixFileSystem.h"
using SystemFileSystem = PosixFileSystem;
#endif

namespace stdfs = std::filesystem;

namespace {

// A music folder with two libraries, each holding a file, and the stored "Library Name".
struct RenameScene {
  explicit RenameScene(const stdfs::path& base) : music(base / "My Music"), root(music / "Molvane") {
    for (const char* library : {"Lib A", "Lib B"}) {
      stdfs::create_directories(root / library);
      writeText(root / library / "iTunes Library.itl", library);
    }
    stdfs::create_directories(music / "iTunes");
  }
  StoreLibraryName store() {
    // The callback captures `this`, so the scene must outlive any `LibrarySwitch` given it; every
    // use here stays within the scene's scope.
    return [this](const std::string& name) { stored = name; };
  }
  // The library folders as the system lists them, case as stored, with what each holds.
  std::vector<std::string> libraries() const {
    std::vector<std::string> out;
    // Names starting with '.' are left out, so the journal and any hidden folder never count as
    // libraries.
    for (const auto& e : stdfs::directory_iterator(root))
      if (e.is_directory() && e.path().filename().string()[0] != '.')
        out.push_back(e.path().filename().string() + "=" +
                      readText(e.path() / "iTunes Library.itl"));
    // Sorted, so comparisons do not depend on the order in which the system lists entries.
    std::sort(out.begin(), out.end());
    return out;
  }
  bool journalLeft() const { return stdfs::exists(root / ".molvane-switch"); }

  stdfs::path music, root;
  // "Lib A" is the active library at the start of every scene.
  std::string stored = "Lib A";
};

struct RenameCase {
  const char* what;
  const char* from;
  const char* to;
  bool active;
};
// The case-only renames change only letter case, so the old and new folders compare equal on a
// case-insensitive disk.
const RenameCase kCases[] = {
    {"the active library", "Lib A", "Lib Z", true},
    {"another library", "Lib B", "Lib Z", false},
    {"the active library, its case only", "Lib A", "LIB a", true},
    {"another library, its case only", "Lib B", "lib b", false},
};

// The two states a rename may leave: the libraries before with the name stored before, or the
// library under its new name, and the new name stored when it is the active one.
std::vector<std::string> librariesAfter(const RenameCase& c) {
  // For {"Lib B", "lib b"}, "Lib B=Lib B" becomes "lib b=Lib B"; after sorting it follows "Lib
  // A=Lib A", since capitals sort first.
  std::vector<std::string> out = {"Lib A=Lib A", "Lib B=Lib B"};
  for (std::string& entry : out)
    if (entry.compare(0, std::string(c.from).size() + 1, std::string(c.from) + "=") == 0)
      entry = std::string(c.to) + "=" + c.from;
  std::sort(out.begin(), out.end());
  return out;
}

class LibraryRenameTest : public ::testing::Test {
protected:
  // Each call numbers a new folder, so every scene starts from fresh disk contents.
  stdfs::path next() { return dir.path() / ("attempt-" + std::to_string(++attempts)); }
  std::string music(const RenameScene& s) { return toProgramPath(s.music); }

  TempDir dir;
  SystemFileSystem disk;
  int attempts = 0;
};

TEST_F(LibraryRenameTest, RenamesTheFolderAndTheActiveLibrarysStoredName) {
  for (const RenameCase& c : kCases) {
    SCOPED_TRACE(c.what);
    RenameScene s(next());
    LibrarySwitch(disk, s.store()).renameLibrary(music(s), c.from, c.to, c.active);
    EXPECT_EQ(s.libraries(), librariesAfter(c));
    EXPECT_EQ(s.stored, c.active ? c.to : "Lib A");
    EXPECT_FALSE(s.journalLeft());
  }
}

// The process stops at every step in turn; the next start's recovery leaves the old name in
// the folder and the settings, or the new name in both, and no journal.
TEST_F(LibraryRenameTest, CrashAtAnyStepThenRecoveryLeavesTheOldNameOrTheNewInBoth) {
  for (const RenameCase& c : kCases) {
    int olds = 0, news = 0;
    // `k` is the step at which the crash is made. The loop ends at the first `k` that the rename
    // finishes before reaching, and the assertion bounds it.
    for (std::uint64_t k = 1;; ++k) {
      SCOPED_TRACE(std::string(c.what) + ", crash at step " + std::to_string(k));
      ASSERT_LT(k, 50u);
      RenameScene s(next());
      const std::vector<std::string> before = s.libraries();
      StepFaultFileSystem crashing(disk);
      crashing.crashAt(k);
      try {
        // The crash is swallowed, and recovery then runs on the unhurt disk, as the next start
        // would.
        LibrarySwitch(crashing, s.store()).renameLibrary(music(s), c.from, c.to, c.active);
      } catch (const SimulatedCrash&) {
      }
      if (!crashing.crashed()) break;
      LibrarySwitch(disk, s.store()).recover(music(s));
      EXPECT_FALSE(s.journalLeft());
      if (s.libraries() == before && s.stored == "Lib A") ++olds;
      else if (s.libraries() == librariesAfter(c) && s.stored == (c.active ? c.to : "Lib A")) ++news;
      else ADD_FAILURE() << "stored \"" << s.stored << "\", folders " << ::testing::PrintToString(s.libraries());
    }
    // Both outcomes must occur, so some crash points fall before the point of no return and some
    // after it.
    EXPECT_GT(olds, 0) << c.what;
    EXPECT_GT(news, 0) << c.what;
  }
}

// A failure at any step (before the step, or after it was done) either refuses the rename with
// nothing changed, or lets it end made; a crash after the failure, while it is being put back,
// still recovers to one of the two.
TEST_F(LibraryRenameTest, FailureAtAnyStepRefusesWithNothingChangedOrEndsRenamed) {
  for (const RenameCase& c : kCases) {
    // `Before` fails a step without doing it; `After` does the step and then reports failure.
    for (auto fault : {StepFaultFileSystem::Fault::Before, StepFaultFileSystem::Fault::After}) {
      int refused = 0;
      for (std::uint64_t k = 1;; ++k) {
        SCOPED_TRACE(std::string(c.what) + ", failure at step " + std::to_string(k));
        ASSERT_LT(k, 50u);
        RenameScene s(next());
        const std::vector<std::string> before = s.libraries();
        StepFaultFileSystem faulty(disk);
        faulty.failAt(k, fault);
        try {
          LibrarySwitch(faulty, s.store()).renameLibrary(music(s), c.from, c.to, c.active);
        } catch (const SwitchFailure& e) {
          ++refused;
          EXPECT_NE(std::string(e.what()).find("Nothing was changed"), std::string::npos)
              << e.what();
          EXPECT_EQ(s.libraries(), before);
          EXPECT_EQ(s.stored, "Lib A");
          LibrarySwitch(disk, s.store()).recover(music(s));
          EXPECT_EQ(s.libraries(), before) << "recovery must not finish a refused rename";
          EXPECT_EQ(s.stored, "Lib A");
          continue;
        }
        // No fault was hit, so the rename took fewer steps than `k`. A fault that did not end in a
        // refusal must leave a rename that recovery completes.
        if (!faulty.failed()) break;
        LibrarySwitch(disk, s.store()).recover(music(s));
        EXPECT_EQ(s.libraries(), librariesAfter(c));
        EXPECT_EQ(s.stored, c.active ? c.to : "Lib A");
      }
      EXPECT_GT(refused, 0) << c.what;
    }
    // A failure at steps 1–3, then a crash 1–4 steps later while undoing; for example, failure 1
    // crashes at steps 2 to 5.
    for (std::uint64_t failure = 1; failure < 4; ++failure)
      for (std::uint64_t crash = failure + 1; crash < failure + 5; ++crash) {
        SCOPED_TRACE(std::string(c.what) + ", failure at " + std::to_string(failure) +
                     ", crash at " + std::to_string(crash));
        RenameScene s(next());
        const std::vector<std::string> before = s.libraries();
        StepFaultFileSystem faulty(disk);
        faulty.failAt(failure);
        faulty.crashAt(crash);
        try {
          LibrarySwitch(faulty, s.store()).renameLibrary(music(s), c.from, c.to, c.active);
        } catch (const SimulatedCrash&) {
        } catch (const SwitchFailure&) {
        }
        LibrarySwitch(disk, s.store()).recover(music(s));
        const bool old = s.libraries() == before && s.stored == "Lib A";
        const bool made =
            s.libraries() == librariesAfter(c) && s.stored == (c.active ? c.to : "Lib A");
        EXPECT_TRUE(old || made) << "stored \"" << s.stored << "\"";
      }
  }
}

TEST_F(LibraryRenameTest, AFolderThatCannotBeRenamedNamesTheFolderAndTheReason) {
  RenameScene s(next());
  FaultyFileSystem faulty(disk);
  // Only renaming "Lib A" fails. The message quotes the shown path, the new name and the reason,
  // and ends with "Nothing was changed".
  faulty.failOn("renameFolder", "Lib A", fs::Error::AccessDenied, "held open by another program");
  try {
    LibrarySwitch(faulty, s.store()).renameLibrary(music(s), "Lib A", "Lib Z", true);
    FAIL() << "renamed";
  } catch (const SwitchFailure& e) {
    EXPECT_EQ(std::string(e.what()), "Could not rename the folder \"" +
                                         toShownPath(s.root / "Lib A") +
                                         "\" to \"Lib Z\": held open by another program. Nothing "
                                         "was changed");
  }
  EXPECT_EQ(s.stored, "Lib A");
  EXPECT_EQ(s.libraries(), (std::vector<std::string>{"Lib A=Lib A", "Lib B=Lib B"}));
  EXPECT_FALSE(s.journalLeft());
}

TEST_F(LibraryRenameTest, ARegistryFailurePutsTheFolderBack) {
  RenameScene s(next());
  // The store throws after the folder was renamed. The registry exception itself reaches the
  // caller, not a `SwitchFailure`, and the folder is back under its old name with no journal left.
  LibrarySwitch renaming(disk, [](const std::string& name) {
    throw ERegistryException("Failed to set data for 'Library Name'" + name.substr(0, 0));
  });
  EXPECT_THROW(renaming.renameLibrary(music(s), "Lib A", "Lib Z", true), ERegistryException);
  EXPECT_EQ(s.libraries(), (std::vector<std::string>{"Lib A=Lib A", "Lib B=Lib B"}));
  EXPECT_FALSE(s.journalLeft());
}

TEST_F(LibraryRenameTest, AnUnfinishedSwitchRefusesTheRenameTouchingNothing) {
  RenameScene s(next());
  // Any existing journal blocks a rename, which keeps the journal's text as it was.
  writeText(s.root / ".molvane-switch", "whatever");
  EXPECT_THROW(LibrarySwitch(disk, s.store()).renameLibrary(music(s), "Lib A", "Lib Z", true),
               SwitchFailure);
  EXPECT_EQ(s.libraries(), (std::vector<std::string>{"Lib A=Lib A", "Lib B=Lib B"}));
  EXPECT_EQ(readText(s.root / ".molvane-switch"), "whatever");
}

// Rename journals are read as strictly as a switch's: one that strays from the library folders
// of this music folder, or is not whole, is refused with nothing touched.
TEST_F(LibraryRenameTest, ARenameJournalThatStraysIsRefusedTouchingNothing) {
  // Each body keeps this header and breaks one rule; the names in a rename line are separated by
  // tabs.
  const char* const header = "Molvane switch journal 1\nmode finish\n";
  const struct {
    const char* what;
    std::string body;
  } journals[] = {
      {"a name out of the libraries root", "rename Lib A\t..\\Lib Z\nend\n"},
      {"a hidden folder", "rename Lib A\t.replaced\nend\n"},
      {"a stored name other than the new one", "rename Lib A\tLib Z\nlibrary Lib B\nend\n"},
      {"an empty name", "rename Lib A\t\nend\n"},
      {"a third name that is no temporary", "rename Lib A\tLIB A\tLib Y\nend\n"},
      {"a temporary name of another shape", "rename Lib A\tLIB A\t.renaming-x\nend\n"},
      {"four names", "rename Lib A\tLIB A\t.renaming-0123456789abcdef\tLib Y\nend\n"},
      {"an entry after it", "rename Lib A\tLib Z\nlibrary Lib Z\nkeep 2026-12-12 15.04.05\nend\n"},
      {"no end", "rename Lib A\tLib Z\n"},
  };
  for (const auto& j : journals) {
    SCOPED_TRACE(j.what);
    RenameScene s(next());
    writeText(s.root / ".molvane-switch", header + j.body);
    // `recover` refuses, leaving the folders, the stored name and the journal itself untouched.
    EXPECT_THROW(LibrarySwitch(disk, s.store()).recover(music(s)), SwitchFailure);
    EXPECT_EQ(s.libraries(), (std::vector<std::string>{"Lib A=Lib A", "Lib B=Lib B"}));
    EXPECT_EQ(s.stored, "Lib A");
    EXPECT_TRUE(s.journalLeft());
  }
}

}  // namespace
