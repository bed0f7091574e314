// The desktop shortcuts Molvane makes: made and listed, following their library through a
// rename (a crash at any step included) and going with it when it is removed, and never
// touching a file on the desktop that Molvane did not make.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "LibraryShortcuts.h"
#include "Locations.h"
#include "ShortcutRecord.h"
#include "StepFaultFileSystem.h"
#include "TempDir.h"
#include "TextShortcuts.h"

#include "SystemFileSystem.h"

namespace stdfs = std::filesystem;
using Entry = ShortcutRecord::Entry;

namespace {

const auto kWindows = CommandLine::Style::Windows;

// A music folder with the libraries "Lib A" and "Lib B" and a desktop beside it.
struct ShortcutScene {
  explicit ShortcutScene(const stdfs::path& base)
      : music(base / "My Music"), root(music / "Molvane"), desktop(base / "Desktop") {
    for (const char* library : {"Lib A", "Lib B"}) {
      stdfs::create_directories(root / library);
      writeText(root / library / "iTunes Library.itl", library);
    }
    stdfs::create_directories(music / "iTunes");
    stdfs::create_directories(desktop);
  }
  std::string musicFolder() const { return toProgramPath(music); }
  std::string desktopFolder() const { return toProgramPath(desktop); }
  stdfs::path shortcut(const std::string& library) const {
    return desktop / ("iTunes (" + library + ").shortcut");
  }
  // What the shortcut of a library holds.
  static std::string made(const std::string& library) {
    return TextShortcuts::text("iTunes (" + library + ")",
                               {"/activate", library, "/start-itunes"});
  }
  Entry entry(const std::string& library) const {
    return {library, toProgramPath(shortcut(library))};
  }
  std::vector<Entry> listed(fs::FileSystem& files) const {
    const ShortcutRecord::Reading reading = ShortcutRecord(files, musicFolder()).read();
    EXPECT_TRUE(reading.ok()) << reading.problem;
    return reading.entries;
  }
  // The desktop's files with what they hold.
  std::vector<std::string> onDesktop() const { return folderContents(desktop); }

  stdfs::path music, root, desktop;
};

// Whether the folder holds one of exactly that name, case included.
bool holdsFolder(const stdfs::path& folder, const std::string& name) {
  for (const auto& e : stdfs::directory_iterator(folder))
    if (e.path().filename() == name) return true;
  return false;
}

class LibraryShortcutsTest : public ::testing::Test {
protected:
  stdfs::path next() { return dir.path() / ("attempt-" + std::to_string(++attempts)); }

  TempDir dir;
  SystemFileSystem disk;
  int attempts = 0;
};

TEST_F(LibraryShortcutsTest, MakesTheLibrarysShortcutOnTheDesktopAndListsIt) {
  ShortcutScene s(next());
  TextShortcuts desktop(disk, s.desktopFolder());
  LibraryShortcuts shortcuts(disk, desktop, s.musicFolder(), kWindows);
  EXPECT_EQ(shortcuts.make("Lib A"), toProgramPath(s.shortcut("Lib A")));
  EXPECT_EQ(readText(s.shortcut("Lib A")), ShortcutScene::made("Lib A"));
  EXPECT_EQ(s.listed(disk), std::vector<Entry>{s.entry("Lib A")});
  // Made again: the same file, listed once.
  writeText(s.shortcut("Lib A"), "changed by hand");
  shortcuts.make("Lib A");
  EXPECT_EQ(readText(s.shortcut("Lib A")), ShortcutScene::made("Lib A"));
  shortcuts.make("Lib B");
  EXPECT_EQ(s.listed(disk), (std::vector<Entry>{s.entry("Lib A"), s.entry("Lib B")}));
  // The arguments as the Linux program writes them.
  LibraryShortcuts(disk, desktop, s.musicFolder(), CommandLine::Style::Posix).make("Lib B");
  EXPECT_EQ(readText(s.shortcut("Lib B")),
            TextShortcuts::text("iTunes (Lib B)", {"--activate", "Lib B", "--start-itunes"}));
}

// Each refusal says why in words, and leaves the desktop and the list as they were.
TEST_F(LibraryShortcutsTest, RefusesWithNothingChanged) {
  struct Case {
    const char* what;
    std::function<void(ShortcutScene&, TextShortcuts&)> arrange;
    std::function<std::string(const ShortcutScene&)> says;  // how what is said begins
  };
  const auto words = [](std::string text) {
    return [text](const ShortcutScene&) { return text; };
  };
  const std::vector<Case> cases = {
      {"a file of that name that Molvane did not make",
       [](ShortcutScene& s, TextShortcuts&) { writeText(s.shortcut("Lib A"), "the user's own"); },
       words("There is already a file \"iTunes (Lib A).shortcut\" on your desktop that Molvane "
             "did not make. Move or rename it, then try again.")},
      {"no desktop folder",
       [](ShortcutScene& s, TextShortcuts&) { stdfs::remove_all(s.desktop); },
       [](const ShortcutScene& s) {
         return "Your desktop folder \"" + toShownPath(s.desktop) + "\" does not exist.";
       }},
      {"a list that cannot be trusted",
       [](ShortcutScene& s, TextShortcuts&) {
         writeText(s.root / ShortcutRecord::kFileName, "not a list");
       },
       words("Molvane's list of the desktop shortcuts it made")},
      {"the system's refusal",
       [](ShortcutScene&, TextShortcuts& desktop) { desktop.failure = "the desktop is read-only"; },
       words("The shortcut \"iTunes (Lib A)\" could not be made on your desktop: the desktop "
             "is read-only.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShortcutScene s(next());
    TextShortcuts desktop(disk, s.desktopFolder());
    c.arrange(s, desktop);
    const std::vector<std::string> before = folderContents(s.music.parent_path());
    std::string said;
    try {
      LibraryShortcuts(disk, desktop, s.musicFolder(), kWindows).make("Lib A");
    } catch (const std::runtime_error& e) {
      said = e.what();
    }
    const std::string expected = c.says(s);
    EXPECT_EQ(said.substr(0, expected.size()), expected) << said;
    EXPECT_EQ(folderContents(s.music.parent_path()), before);
  }
}

TEST_F(LibraryShortcutsTest, WithoutADesktopSaysSo) {
  ShortcutScene s(next());
  TextShortcuts desktop(disk, "");
  LibraryShortcuts shortcuts(disk, desktop, s.musicFolder(), kWindows);
  EXPECT_EQ(shortcuts.pathFor("Lib A"), "");
  try {
    shortcuts.make("Lib A");
    FAIL() << "made";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Molvane cannot tell where your desktop is.");
  }
}

struct ShortcutRenameCase {
  const char* what;
  const char* from;
  const char* to;
};
const ShortcutRenameCase kRenames[] = {
    {"a new name", "Lib A", "Lib Z"},
    {"its case only", "Lib A", "LIB a"},
};

// The library's shortcut on the desktop after a rename: its new title and arguments, and
// nothing of the old one left; the other library's shortcut untouched.
std::vector<std::string> desktopAfter(const ShortcutRenameCase& c) {
  std::vector<std::string> out = {"iTunes (Lib B).shortcut=" + ShortcutScene::made("Lib B"),
                                  std::string("iTunes (") + c.to + ").shortcut=" +
                                      ShortcutScene::made(c.to)};
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(LibraryShortcutsTest, ARenameRemakesTheLibrarysShortcutsUnderItsNewName) {
  for (const ShortcutRenameCase& c : kRenames) {
    SCOPED_TRACE(c.what);
    ShortcutScene s(next());
    TextShortcuts desktop(disk, s.desktopFolder());
    LibraryShortcuts shortcuts(disk, desktop, s.musicFolder(), kWindows);
    shortcuts.make("Lib A");
    shortcuts.make("Lib B");
    const std::string left =
        LibrarySwitch(disk, [](const std::string&) {},
                      [&](const std::string& from, const std::string& to) {
                        return shortcuts.followRename(from, to);
                      })
            .renameLibrary(s.musicFolder(), c.from, c.to, false);
    EXPECT_EQ(left, "");
    EXPECT_EQ(s.onDesktop(), desktopAfter(c));
    EXPECT_EQ(s.listed(disk), (std::vector<Entry>{s.entry(c.to), s.entry("Lib B")}));
  }
}

// The process stops at every step of a rename in turn; the next start's recovery leaves the
// library and its shortcut both under the old name or both under the new one.
TEST_F(LibraryShortcutsTest, ACrashAtAnyStepOfARenameLeavesTheShortcutWithItsLibrary) {
  for (const ShortcutRenameCase& c : kRenames) {
    int olds = 0, news = 0;
    for (std::uint64_t k = 1;; ++k) {
      SCOPED_TRACE(std::string(c.what) + ", crash at step " + std::to_string(k));
      ASSERT_LT(k, 60u);
      ShortcutScene s(next());
      TextShortcuts prepare(disk, s.desktopFolder());
      LibraryShortcuts(disk, prepare, s.musicFolder(), kWindows).make("Lib A");
      LibraryShortcuts(disk, prepare, s.musicFolder(), kWindows).make("Lib B");
      const std::vector<std::string> before = s.onDesktop();
      StepFaultFileSystem crashing(disk);
      crashing.crashAt(k);
      TextShortcuts desktop(crashing, s.desktopFolder());
      try {
        LibrarySwitch(crashing, [](const std::string&) {},
                      followingShortcuts(crashing, &desktop, s.musicFolder(), kWindows))
            .renameLibrary(s.musicFolder(), c.from, c.to, false);
      } catch (const SimulatedCrash&) {
      }
      if (!crashing.crashed()) break;
      TextShortcuts after(disk, s.desktopFolder());
      LibrarySwitch(disk, [](const std::string&) {},
                    followingShortcuts(disk, &after, s.musicFolder(), kWindows))
          .recover(s.musicFolder());
      // As the program's start does after the recovery.
      LibraryShortcuts(disk, after, s.musicFolder(), kWindows).sweep();
      const bool renamed = holdsFolder(s.root, c.to) && !holdsFolder(s.root, c.from);
      if (!renamed && s.onDesktop() == before) {
        ++olds;
        EXPECT_EQ(s.listed(disk), (std::vector<Entry>{s.entry("Lib A"), s.entry("Lib B")}));
      } else if (renamed && s.onDesktop() == desktopAfter(c)) {
        ++news;
        EXPECT_EQ(s.listed(disk), (std::vector<Entry>{s.entry(c.to), s.entry("Lib B")}));
      } else {
        ADD_FAILURE() << (renamed ? "renamed" : "not renamed") << ", desktop "
                      << ::testing::PrintToString(s.onDesktop());
      }
    }
    EXPECT_GT(olds, 0) << c.what;
    EXPECT_GT(news, 0) << c.what;
  }
}

// A rename whose shortcut would land on a file of the user's is refused before anything moves.
TEST_F(LibraryShortcutsTest, ARenameOntoAFileOfTheUsersIsRefused) {
  ShortcutScene s(next());
  TextShortcuts desktop(disk, s.desktopFolder());
  LibraryShortcuts shortcuts(disk, desktop, s.musicFolder(), kWindows);
  shortcuts.make("Lib A");
  EXPECT_EQ(shortcuts.renameRefusal("Lib A", "Lib Z"), "");
  writeText(s.shortcut("Lib Z"), "the user's own");
  EXPECT_EQ(shortcuts.renameRefusal("Lib A", "Lib Z"),
            "The library's desktop shortcut would be renamed to \"iTunes (Lib Z).shortcut\", but "
            "a file of that name that Molvane did not make is already there. Move or rename it, "
            "then try again.");
  // A library without a shortcut has nothing to refuse.
  EXPECT_EQ(shortcuts.renameRefusal("Lib B", "Lib Z"), "");
}

TEST_F(LibraryShortcutsTest, RemovingALibraryRemovesItsShortcutsOnly) {
  ShortcutScene s(next());
  TextShortcuts desktop(disk, s.desktopFolder());
  LibraryShortcuts shortcuts(disk, desktop, s.musicFolder(), kWindows);
  shortcuts.make("Lib A");
  shortcuts.make("Lib B");
  writeText(s.desktop / "notes.txt", "the user's");
  // One the user threw away already is gone from the list too.
  stdfs::remove(s.shortcut("Lib B"));
  EXPECT_EQ(shortcuts.removeFor("lib b"), "");
  EXPECT_EQ(s.listed(disk), std::vector<Entry>{s.entry("Lib A")});
  EXPECT_EQ(shortcuts.removeFor("Lib A"), "");
  EXPECT_EQ(s.listed(disk), std::vector<Entry>{});
  EXPECT_EQ(s.onDesktop(), std::vector<std::string>{"notes.txt=the user's"});
  // A library without shortcuts changes nothing.
  EXPECT_EQ(shortcuts.removeFor("Lib C"), "");
}

// The list is a file in the libraries root that an older version, another computer or a hand
// may have written: a removal or a rename deletes only a shortcut of Molvane's own to that
// library on the desktop. Anything else the list names is left as it is, and the list forgets it.
TEST_F(LibraryShortcutsTest, OnlyMolvanesOwnShortcutOfTheLibraryIsEverDeleted) {
  struct Case {
    const char* what;
    std::function<stdfs::path(const ShortcutScene&)> file;
    std::string text;  // empty: there is no such file
  };
  const std::vector<Case> cases = {
      {"a shortcut listed outside the desktop, gone since",
       [](const ShortcutScene& s) { return s.music / "iTunes (Lib A).shortcut"; }, ""},
      {"a file of the user's outside the desktop, named as a shortcut",
       [](const ShortcutScene& s) { return s.music / "iTunes (Lib A).shortcut"; },
       ShortcutScene::made("Lib A")},
      {"a file on the desktop under another name",
       [](const ShortcutScene& s) { return s.desktop / "Thesis.shortcut"; },
       ShortcutScene::made("Lib A")},
      {"a file on the desktop under the name, that is no shortcut",
       [](const ShortcutScene& s) { return s.shortcut("Lib A"); }, "the user's own notes\n"},
      {"a shortcut of that name that activates another library",
       [](const ShortcutScene& s) { return s.shortcut("Lib A"); }, ShortcutScene::made("Lib B")},
      {"a shortcut of that name that does something else",
       [](const ShortcutScene& s) { return s.shortcut("Lib A"); },
       TextShortcuts::text("iTunes (Lib A)", {"/start-itunes"})},
  };
  for (const Case& c : cases) {
    for (const bool rename : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (rename ? ", renamed" : ", removed"));
      ShortcutScene s(next());
      TextShortcuts desktop(disk, s.desktopFolder());
      LibraryShortcuts shortcuts(disk, desktop, s.musicFolder(), kWindows);
      shortcuts.make("Lib B");
      const stdfs::path file = c.file(s);
      if (!c.text.empty()) writeText(file, c.text);
      ASSERT_TRUE(ShortcutRecord(disk, s.musicFolder())
                      .write({{"Lib A", toProgramPath(file)}, s.entry("Lib B")}));
      const std::string said =
          rename ? shortcuts.followRename("Lib A", "Lib Z") : shortcuts.removeFor("Lib A");
      EXPECT_EQ(said, "");
      EXPECT_EQ(stdfs::exists(file), !c.text.empty());
      if (stdfs::exists(file)) {
        EXPECT_EQ(readText(file), c.text);
      }
      EXPECT_EQ(s.listed(disk), std::vector<Entry>{s.entry("Lib B")});
      // Nor is one made for it, on the desktop or beside the file listed.
      EXPECT_FALSE(stdfs::exists(s.shortcut("Lib Z")));
      EXPECT_FALSE(stdfs::exists(file.parent_path() / "iTunes (Lib Z).shortcut"));
      EXPECT_EQ(readText(s.shortcut("Lib B")), ShortcutScene::made("Lib B"));
    }
  }
}

TEST_F(LibraryShortcutsTest, AShortcutThatCannotGoStaysListedAndSaysWhy) {
  ShortcutScene s(next());
  TextShortcuts desktop(disk, s.desktopFolder());
  LibraryShortcuts(disk, desktop, s.musicFolder(), kWindows).make("Lib A");
  FaultyFileSystem faulty(disk);
  faulty.failOn("removeFile", "iTunes (Lib A).shortcut", fs::Error::AccessDenied, "in use");
  EXPECT_EQ(LibraryShortcuts(faulty, desktop, s.musicFolder(), kWindows).removeFor("Lib A"),
            "The shortcut \"" + toShownPath(s.shortcut("Lib A")) + "\" could not be removed: in use");
  EXPECT_EQ(s.listed(disk), std::vector<Entry>{s.entry("Lib A")});
}

}  // namespace
