/*
 * Tests Molvane's start-up through a MolvaneHome. Each test arranges the registry settings, the
 * iTunes folder and the library folders through the home, then calls start() or restart(). It then
 * reads back Globals, the five-slot library list LibGroup, the file list CheckListBox1, the lamp
 * Image1, the stored registry values, and the reporter's messages and informations. The cases
 * cover first-run seeding, which is governed by the low byte of "First Use"; where the music
 * folder is found; which folders become libraries and in what order; how the active library is
 * selected and marked; and which later start-up steps still run after each registry failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "DatabaseFiles.h"
#include "Locations.h"
#include "Main.h"
#include "MolvaneHome.h"

namespace {

// names is taken by value and then extended, so the caller's list, such as kDatabase, stays as it
// was.
std::vector<std::string> with(std::vector<std::string> names, const std::vector<std::string>& more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

// Tests that loop over cases make their own MolvaneHome for each case instead of this one, so no
// state carries from one case to the next.
struct Startup : ::testing::Test {
  MolvaneHome home;

  TForm1& form() { return home.form1(); }
  Globals& g() { return home.form1().globals(); }
  // Always reads all five slots, including the ones shown as "<empty>".
  std::vector<std::string> slots() {
    std::vector<std::string> s;
    for (int i = 0; i < 5; ++i) s.push_back(form().LibGroup->Item(i));
    return s;
  }
  // Sorted, so that tests compare which files are listed regardless of order. The order test reads
  // the rows directly instead.
  std::vector<std::string> listed() {
    std::vector<std::string> s;
    for (int i = 0; i < form().CheckListBox1->Count(); ++i) s.push_back(form().CheckListBox1->Item(i));
    std::sort(s.begin(), s.end());
    return s;
  }
  // Stores a value of any type and bytes in the settings key.
  void rawSetting(const std::string& name, std::uint32_t type, std::vector<std::uint8_t> bytes) {
    // The ASSERT returns from this void helper and fails the test if the settings key cannot be
    // opened with full access.
    reg::Handle key = 0;
    ASSERT_EQ(home.registry.openKey(reg::kLocalMachine, Locations::kSettingsKey, reg::kAllAccess, &key),
              reg::kSuccess);
    home.registry.setValue(key, name, type, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    home.registry.closeKey(key);
  }
  void dword(const std::string& name, std::uint32_t v) {
    home.registry.setDword(reg::kLocalMachine, Locations::kSettingsKey, name, v);
  }
};

}  // namespace

// With nothing arranged, the music folder comes from the home in the registry. The program's
// registry object is left rooted at HKEY_LOCAL_MACHINE with the settings key as its current path.
TEST_F(Startup, BuildsTheMusicFolderFromTheUsersHome) {
  home.start();
  EXPECT_EQ(g().MusicFolder, toProgramPath(home.music));
  EXPECT_EQ(g().Reg->RootKey(), reg::kLocalMachine);
  EXPECT_EQ(g().Reg->CurrentPath(), Locations::kSettingsKey);
  EXPECT_TRUE(home.reporter.messages.empty());
}

// First run with First Use at 0. Every listed file that has an extension is copied into the active
// library, and the expected listing leaves "noextension" out. The older copy already in Lib 1 is
// replaced by the iTunes one, and First Use is then stored as 1.
TEST_F(Startup, FirstRunSeedsEveryListedFileIntoTheActiveLibraryThenStoresFirstUse) {
  home.settings("Lib 1", true, false);
  dword("First Use", 0);
  home.iTunesFiles(with(kDatabase, {"Notes.txt", "noextension"}));
  home.library("Lib 1", {"iTunes Library.itl"});
  writeText(home.librariesRoot / "Lib 1" / "iTunes Library.itl", libraryFileBytes("older copy"));
  home.start();
  EXPECT_EQ(MolvaneHome::namesIn(home.librariesRoot / "Lib 1"),
            (std::vector<std::string>{"Notes.txt", "iTunes Library Extras.itdb",
                                      "iTunes Library Genius.itdb", "iTunes Library.itl",
                                      "iTunes Music Library.xml"}));
  EXPECT_EQ(readText(home.librariesRoot / "Lib 1" / "iTunes Library.itl"),
            libraryFileBytes("iTunes Library.itl"));
  EXPECT_EQ(g().Reg->ReadInteger("First Use"), 1);
  EXPECT_TRUE(home.reporter.messages.empty());
}

// Only a low byte of 1 means seeding is done. For example, 257 is 0x101, whose low byte is 1, so
// there is no seeding; 256 is 0x100, whose low byte is 0, so it seeds. After seeding the value is
// rewritten as 1; otherwise the stored value is left untouched.
TEST_F(Startup, FirstUseLowByteDecidesSeeding) {
  struct Case {
    std::uint32_t stored;
    bool seeds;
  };
  for (const Case c : {Case{0, true}, Case{1, false}, Case{257, false}, Case{256, true}, Case{2, true}}) {
    MolvaneHome h;
    h.settings("Lib 1", true, false);
    h.registry.setDword(reg::kLocalMachine, Locations::kSettingsKey, "First Use", c.stored);
    h.iTunesFiles({"iTunes Library.itl"});
    h.library("Lib 1");
    h.start();
    EXPECT_EQ(std::filesystem::exists(h.librariesRoot / "Lib 1" / "iTunes Library.itl"), c.seeds)
        << c.stored;
    EXPECT_EQ(h.form1().globals().Reg->ReadInteger("First Use"),
              static_cast<std::int32_t>(c.seeds ? 1 : c.stored))
        << c.stored;
  }
}

// With no libraries folder, start-up makes it, holding Lib 1 and the ".active-library" file, and
// seeds Lib 1 without any message. The library scan that follows then finds Lib 1 and shows it as
// active.
TEST_F(Startup, FirstRunWithoutTheLibraryFolderMakesItAndSeeds) {
  home.settings("Lib 1", true, false);
  dword("First Use", 0);
  home.iTunesFiles(with(kDatabase, {"Notes.txt"}));
  std::filesystem::remove_all(home.librariesRoot);
  home.start();
  EXPECT_EQ(MolvaneHome::namesIn(home.librariesRoot),
            (std::vector<std::string>{".active-library", "Lib 1"}));
  EXPECT_EQ(folderContents(home.librariesRoot / "Lib 1"), folderContents(home.iTunes));
  EXPECT_TRUE(home.reporter.messages.empty());
  EXPECT_TRUE(home.reporter.informations.empty());
  EXPECT_EQ(g().Reg->ReadInteger("First Use"), 1);
  // The new library is found, active and listed.
  EXPECT_EQ(g().LibCount, 1);
  EXPECT_TRUE(g().ActiveLibKnown);
  EXPECT_EQ(listed(), MolvaneHome::namesIn(home.iTunes));
}

// A folder inside the iTunes folder is skipped without a message, so Lib 1 ends with only the
// copied files.
TEST_F(Startup, FirstRunPassesOverListedFoldersWhenSeeding) {
  home.settings("Lib 1", true, false);
  dword("First Use", 0);
  home.iTunesFiles(kDatabase);
  std::filesystem::create_directory(home.iTunes / "Backups.old");
  home.library("Lib 1");
  home.start();
  EXPECT_TRUE(home.reporter.messages.empty());
  EXPECT_EQ(MolvaneHome::namesIn(home.librariesRoot / "Lib 1").size(), 4u);
  EXPECT_EQ(g().Reg->ReadInteger("First Use"), 1);
}

// A missing iTunes folder is an information, not an error message. First Use stays 0 and nothing
// is copied. The library scan still runs, and the options are restored from settings ("Party",
// false, true).
TEST_F(Startup, FirstRunWithoutAnITunesFolderSaysWhereItLookedAndTheNextStartSeeds) {
  home.settings("Party", false, true);
  dword("First Use", 0);
  std::filesystem::remove_all(home.iTunes);
  home.library("Party", {"iTunes Library.itl"});
  home.start();
  EXPECT_EQ(home.reporter.informations,
            std::vector<std::string>{
                "Molvane found no iTunes library: there is no \"iTunes\" folder in \"" +
                toShownPath(home.music) +
                "\". Start iTunes once so that it makes its library there, then start Molvane "
                "again."});
  EXPECT_TRUE(home.reporter.messages.empty());
  // Nothing is marked done, nothing copied; the scan and the options still run.
  EXPECT_EQ(g().Reg->ReadInteger("First Use"), 0);
  EXPECT_EQ(MolvaneHome::namesIn(home.librariesRoot / "Party"),
            (std::vector<std::string>{"iTunes Library.itl"}));
  EXPECT_EQ(g().LibCount, 1);
  EXPECT_FALSE(form().CheckBox1->Checked());
  EXPECT_TRUE(form().CheckBox2->Checked());
  EXPECT_EQ(listed(), (std::vector<std::string>{"iTunes Library.itl"}));

  // iTunes has made its library since.
  std::filesystem::create_directories(home.iTunes);
  home.iTunesFiles(kDatabase);
  // The reporter still holds the single earlier information, so this restart added none. It seeds
  // Party to match the iTunes folder and marks First Use done.
  home.restart();
  EXPECT_EQ(home.reporter.informations.size(), 1u);
  EXPECT_EQ(folderContents(home.librariesRoot / "Party"), folderContents(home.iTunes));
  EXPECT_EQ(g().Reg->ReadInteger("First Use"), 1);
}

// Neither home.music nor systemMusic holds iTunes, so the message names both places and the music
// folder falls back to home.music.
TEST_F(Startup, WhenNeitherPlaceHoldsITunesTheMessageNamesBoth) {
  home.settings("Lib 1", true, false);
  dword("First Use", 0);
  std::filesystem::remove_all(home.iTunes);
  home.systemMusic = home.home / "Music";
  std::filesystem::create_directories(home.systemMusic);
  home.start();
  EXPECT_EQ(g().MusicFolder, toProgramPath(home.music));
  EXPECT_EQ(home.reporter.informations,
            std::vector<std::string>{
                "Molvane found no iTunes library: there is no \"iTunes\" folder in \"" +
                toShownPath(home.music) + "\" or in \"" + toShownPath(home.systemMusic) +
                "\". Start iTunes once so that it makes its library in your Music folder, then "
                "start Molvane again."});
  EXPECT_EQ(g().Reg->ReadInteger("First Use"), 0);
}

// An iTunes folder holding none of the four database files counts as no library. Notes.txt is then
// not copied either.
TEST_F(Startup, AnITunesFolderWithoutTheLibraryFilesIsNoLibrary) {
  home.settings("Lib 1", true, false);
  dword("First Use", 0);
  home.iTunesFiles({"Notes.txt"});
  home.library("Lib 1");
  home.start();
  EXPECT_EQ(home.reporter.informations,
            std::vector<std::string>{
                "Molvane found no iTunes library: the folder \"" + toShownPath(home.iTunes) +
                "\" holds none of its files (\"iTunes Library.itl\", \"iTunes Music "
                "Library.xml\", \"iTunes Library Extras.itdb\", \"iTunes Library "
                "Genius.itdb\"). Start iTunes once so that it makes its library there, then "
                "start Molvane again."});
  EXPECT_TRUE(MolvaneHome::namesIn(home.librariesRoot / "Lib 1").empty());
  EXPECT_EQ(g().Reg->ReadInteger("First Use"), 0);
}

TEST_F(Startup, AFailedSeedingCopyNamesTheFileAndWhyAndTheNextStartSeeds) {
  home.settings("Lib 1", true, false);
  dword("First Use", 0);
  home.iTunesFiles(kDatabase);
  // Program paths use backslashes, so the fault matches the Extras file copied into Lib 1 on any
  // platform.
  home.files.failOn("copyFile", "Lib 1" + std::string(1, '\\') + "iTunes Library Extras.itdb",
                    fs::Error::NoSpace, "No space left on device");
  home.start();
  const std::string library = toShownPath(home.librariesRoot / "Lib 1");
  EXPECT_EQ(home.reporter.messages,
            std::vector<std::string>{
                "Molvane could not copy \"iTunes Library Extras.itdb\" from \"" +
                toShownPath(home.iTunes) + "\" into its first library \"" + library +
                "\": No space left on device. It will try again at the next start."});
  // The failed copy leaves First Use at 0, so the next start retries the whole seeding.
  EXPECT_EQ(g().Reg->ReadInteger("First Use"), 0);

  home.files.faults.clear();
  home.restart();
  // The count stays at one: the message is from the first start, and the retry adds none.
  EXPECT_EQ(home.reporter.messages.size(), 1u);
  EXPECT_EQ(folderContents(home.librariesRoot / "Lib 1"), folderContents(home.iTunes));
  EXPECT_EQ(g().Reg->ReadInteger("First Use"), 1);
}

TEST_F(Startup, AFolderThatCannotBeMadeIsReportedAndNothingIsMarkedDone) {
  home.settings("Lib 1", true, false);
  dword("First Use", 0);
  home.iTunesFiles(kDatabase);
  // When the library folder cannot be made, no copy is even tried, as the empty copyFile call list
  // shows.
  home.files.failOn("createDirectory", "Lib 1", fs::Error::AccessDenied, "Permission denied");
  home.start();
  EXPECT_EQ(home.reporter.messages,
            std::vector<std::string>{"Molvane could not make the folder \"" +
                                     toShownPath(home.librariesRoot / "Lib 1") +
                                     "\" for its first library: Permission denied. It will try "
                                     "again at the next start."});
  EXPECT_EQ(home.files.callsOf("copyFile"), std::vector<std::string>{});
  EXPECT_EQ(g().Reg->ReadInteger("First Use"), 0);
}

// When only the system's music folder holds iTunes, it becomes MusicFolder. The libraries are then
// made beside it, and the home's libraries folder is not recreated.
TEST_F(Startup, TheSystemsMusicFolderServesWhenOnlyItHoldsITunes) {
  home.settings("Lib 1", true, false);
  dword("First Use", 0);
  std::filesystem::remove_all(home.iTunes);
  std::filesystem::remove_all(home.librariesRoot);
  home.systemMusic = home.home / "Music";
  std::filesystem::create_directories(home.systemMusic / "iTunes");
  for (const std::string& f : kDatabase)
    writeText(home.systemMusic / "iTunes" / f, databaseFileBytes(f, f));
  home.start();
  EXPECT_EQ(g().MusicFolder, toProgramPath(home.systemMusic));
  EXPECT_TRUE(home.reporter.informations.empty());
  EXPECT_EQ(folderContents(home.systemMusic / "Molvane" / "Lib 1"),
            folderContents(home.systemMusic / "iTunes"));
  EXPECT_FALSE(std::filesystem::exists(home.librariesRoot));
  EXPECT_EQ(listed(), MolvaneHome::namesIn(home.systemMusic / "iTunes"));
  EXPECT_EQ(g().LibCount, 1);
}

TEST_F(Startup, TheActiveLibraryIsSelectedMarkedAndListed) {
  home.settings("Party", true, false);
  home.library("Work", {"iTunes Library.itl", "a.txt"});
  home.library("Party", with(kDatabase, {"Extra.m3u", "README"}));
  home.iTunesFiles({"other.txt"});
  home.start();
  ASSERT_EQ(g().LibCount, 2);
  const int active = g().ActiveLib;
  EXPECT_EQ(form().LibGroup->Item(active), "Party");
  EXPECT_EQ(form().LibGroup->ItemIndex(), active);
  // The lamp sits 48 pixels down for slot 0 and moves 24 pixels per slot; for example, slot 1 puts
  // it at 72.
  EXPECT_EQ(form().Image1->Top(), 48 + 24 * active);
  // README has no extension and is not listed, which leaves the database files and Extra.m3u, five
  // rows in all.
  std::vector<std::string> expected = with(kDatabase, {"Extra.m3u"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed(), expected);
  // Database files ticked and locked, the rest free; a name without an extension not listed.
  const TCheckListBox& list = *form().CheckListBox1;
  ASSERT_EQ(list.Count(), 5);
  for (int i = 0; i < list.Count(); ++i) {
    const bool database = list.Item(i) != "Extra.m3u";
    EXPECT_EQ(list.Checked(i), database) << list.Item(i);
    EXPECT_EQ(list.ItemEnabled(i), !database) << list.Item(i);
  }
}

// All three names fall back to slot 0 without a message, so matching a library name is
// case-sensitive. The file list still shows Party's one file, because Party holds slot 0.
TEST_F(Startup, NoMatchingLibrarySelectsAndMarksTheFirstSlot) {
  // Name missing, differing only in case, or naming a library without a folder.
  for (const char* name : {"", "party", "Gone"}) {
    MolvaneHome h;
    h.settings(name, true, false);
    h.library("Party", {"iTunes Library.itl"});
    h.start();
    EXPECT_EQ(h.form1().globals().ActiveLib, 0) << name;
    EXPECT_EQ(h.form1().LibGroup->ItemIndex(), 0) << name;
    EXPECT_EQ(h.form1().Image1->Top(), 48) << name;
    EXPECT_EQ(h.form1().CheckListBox1->Count(), 1) << name;
    EXPECT_TRUE(h.reporter.messages.empty()) << name;
  }
}

// With no libraries, the slots keep the layout's "Lib 1" and "<empty>" texts. The file list keeps
// the iTunes folder's five files.
TEST_F(Startup, NoLibraryKeepsTheITunesListingAndTheFirstSlotsText) {
  home.settings("Lib 1", true, false);
  home.iTunesFiles(with(kDatabase, {"Notes.txt"}));
  home.start();
  EXPECT_EQ(g().LibCount, 0);
  EXPECT_EQ(slots(), (std::vector<std::string>{"Lib 1", "<empty>", "<empty>", "<empty>", "<empty>"}));
  EXPECT_EQ(form().LibGroup->ItemIndex(), 0);
  EXPECT_EQ(form().CheckListBox1->Count(), 5);
  // Every pick returns to slot 0 and leaves the list as it was.
  form().CheckListBox1->userToggle(4);
  // Slot 3 holds no library, so the selection snaps back to slot 0 without reloading the list. The
  // tick on row 4 therefore survives.
  form().LibGroup->userSelect(3);
  EXPECT_EQ(form().LibGroup->ItemIndex(), 0);
  EXPECT_TRUE(form().CheckListBox1->Checked(4));
}

// Folders and files can both become libraries. Going by this table, a name beginning with a dot is
// passed over, and so is a name with three letters after its dot, while names with two letters
// after the dot or with no dot are kept.
TEST_F(Startup, LibraryScanFilter) {
  struct Entry {
    const char* name;
    bool folder;
    bool listed;
  };
  const Entry entries[] = {
      {"Plain", true, true},     {"Rock.ab", true, true},   {"Jazz.abc", true, false},
      {".hidden", true, false},  {"file.mp", false, true},  {"file2", false, true},
      {"notes.txt", false, false},
#if !defined(_WIN32)  // Windows drops a name's trailing dot
      {"dot.", true, true},
#endif
  };
  for (const Entry& e : entries) {
    if (e.folder) {
      std::filesystem::create_directory(home.librariesRoot / e.name);
    } else {
      writeText(home.librariesRoot / e.name, "x");
    }
  }
  home.start();
  const std::vector<std::string> all = slots();
  // Only the first LibCount slots hold libraries; the rest show placeholder text.
  std::vector<std::string> found(all.begin(), all.begin() + g().LibCount);
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected;
  for (const Entry& e : entries)
    if (e.listed) expected.push_back(e.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

// The libraries take their slots, and a library's files their rows, in the order in which
// Windows lists a folder on NTFS (by name, upper-cased), whatever order they were made in.
TEST_F(Startup, SlotsAndTheFileListFollowTheOrderOfAWindowsFolder) {
  // Upper-cased, the names compare as CLASSIC, JAZZ, PARTY, ROCK and _LIVE. The underscore (0x5F)
  // sorts after every capital letter (0x41 to 0x5A), so _Live takes the last slot, and Party lands
  // in slot 2.
  for (const char* name : {"rock", "_Live", "Jazz", "classic", "Party"}) home.library(name);
  for (const char* name : {"z.txt", "_b.txt", "B.m3u", "a.jpg", "iTunes Library.itl"})
    writeText(home.librariesRoot / "Party" / name, databaseFileBytes(name, name));
  home.settings("Party", true, false);
  home.start();
  EXPECT_EQ(slots(), (std::vector<std::string>{"classic", "Jazz", "Party", "rock", "_Live"}));
  EXPECT_EQ(g().ActiveLib, 2);
  std::vector<std::string> rows;
  for (int i = 0; i < form().CheckListBox1->Count(); ++i) rows.push_back(form().CheckListBox1->Item(i));
  EXPECT_EQ(rows, (std::vector<std::string>{"a.jpg", "B.m3u", "iTunes Library.itl", "z.txt",
                                            "_b.txt"}));
}

// Only five slots exist, so one of the six libraries is left without a slot, and no slot stays
// empty.
TEST_F(Startup, ASixthLibraryHasNoSlot) {
  for (const char* n : {"A", "B", "C", "D", "E", "F"}) home.library(n);
  home.start();
  EXPECT_EQ(g().LibCount, 5);
  for (const std::string& s : slots()) EXPECT_NE(s, "<empty>");
}

TEST_F(Startup, FileListTicksAndLocks) {
  home.settings("L", true, false);
#if defined(_WIN32)
  // A Windows folder cannot hold two names that differ only in case.
  home.library("L", {"itunes library.itl", ".hidden.txt", "noext"});
  const int shown = 1;
#else
  home.library("L", {"iTunes Library.itl", "itunes library.itl", ".hidden.txt", "noext"});
  const int shown = 2;
#endif
  // A hidden-attribute file on Windows is a dot file here; both rules are checked: names
  // beginning with "." never show, case-different database names are ordinary items.
  home.start();
  const TCheckListBox& list = *form().CheckListBox1;
  // Only a name that matches exactly, case included, is ticked and locked. The dot file and the
  // name without an extension are not shown.
  ASSERT_EQ(list.Count(), shown);
  for (int i = 0; i < shown; ++i) {
    const bool exact = list.Item(i) == "iTunes Library.itl";
    EXPECT_EQ(list.Checked(i), exact);
    EXPECT_EQ(list.ItemEnabled(i), !exact);
  }
}

// The library name in settings must equal the folder name byte for byte for it to be chosen as
// active, and the file name must show unchanged.
TEST_F(Startup, NonAsciiNamesShowAndCompareByteForByte) {
#if defined(_WIN32)
  // The system code page (Windows-1252 under Wine), whose upper half the test's own folder
  // helpers map the same way.
  const std::string name = "M\xFAsica \xD1";
  const std::string file = "Caf\xE9.txt";
#else
  const std::string name = "M\xC3\xBAsica \xC3\x91";  // UTF-8
  const std::string file = "Caf\xC3\xA9.txt";
#endif
  home.settings(name, true, false);
  home.library("Other");
  home.library(name, {file});
  home.start();
  EXPECT_EQ(form().LibGroup->Item(g().ActiveLib), name);
  ASSERT_EQ(form().CheckListBox1->Count(), 1);
  EXPECT_EQ(form().CheckListBox1->Item(0), file);
}

TEST_F(Startup, OptionsAreRestoredWithoutWritingThem) {
  struct Case {
    bool overwrite, copy;
  };
  for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}, Case{false, false}}) {
    MolvaneHome h;
    h.settings("Lib 1", c.overwrite, c.copy);
    h.library("Lib 1");
    // Restoring the two options must not write to the registry: the write counter is the same
    // after start-up.
    const int writesBefore = h.registry.writes;
    h.start();
    EXPECT_EQ(h.form1().CheckBox1->Checked(), c.overwrite);
    EXPECT_EQ(h.form1().CheckBox2->Checked(), c.copy);
    EXPECT_EQ(h.registry.writes, writesBefore);
  }
}

// Three libraries, A, B and C, with B active. Each holds its own .txt file, which is free, and
// "iTunes Library.itl", which is locked.
struct Selection : Startup {
  void SetUp() override {
    home.settings("B", true, false);
    for (const char* n : {"A", "B", "C"}) home.library(n, {std::string(n) + ".txt", "iTunes Library.itl"});
    home.start();
    ASSERT_EQ(g().LibCount, 3);
  }
  // Returns -1 when no slot shows that name.
  int slotOf(const std::string& name) {
    for (int i = 0; i < 5; ++i)
      if (form().LibGroup->Item(i) == name) return i;
    return -1;
  }
  // Ticks the first row that is not locked, which is always a non-database file here, and returns
  // its index, or -1 if there is none.
  int tickFree() {
    TCheckListBox& list = *form().CheckListBox1;
    for (int i = 0; i < list.Count(); ++i)
      if (list.ItemEnabled(i)) {
        list.userToggle(i);
        return i;
      }
    return -1;
  }
};

// Slot 4 is empty, so the selection returns to active B rather than C. B's files are reloaded with
// fresh ticks, each row ticked exactly when it is locked.
TEST_F(Selection, PickingAnEmptySlotReturnsToTheActiveNotThePreviousSelection) {
  form().LibGroup->userSelect(slotOf("C"));
  tickFree();
  form().LibGroup->userSelect(4);
  EXPECT_EQ(form().LibGroup->ItemIndex(), slotOf("B"));
  EXPECT_EQ(listed(), (std::vector<std::string>{"B.txt", "iTunes Library.itl"}));
  for (int i = 0; i < form().CheckListBox1->Count(); ++i)
    EXPECT_EQ(form().CheckListBox1->Checked(i), !form().CheckListBox1->ItemEnabled(i));
}

// Picking the slot that is already selected does not reload the list, so the user's tick stays.
TEST_F(Selection, PickingTheSelectedSlotKeepsTheTicks) {
  const int ticked = tickFree();
  form().LibGroup->userSelect(form().LibGroup->ItemIndex());
  EXPECT_TRUE(form().CheckListBox1->Checked(ticked));
}

// A library folder removed after start-up shows as an empty list when its slot is picked, and no
// message appears.
TEST_F(Selection, ALibraryWhoseFolderWasRemovedShowsAnEmptyList) {
  std::filesystem::remove_all(home.librariesRoot / "A");
  form().LibGroup->userSelect(slotOf("A"));
  EXPECT_EQ(form().CheckListBox1->Count(), 0);
  EXPECT_TRUE(home.reporter.messages.empty());
}

namespace {

// One failure case, the message it must give, and which later start-up steps still ran. The rows
// are listed in the order in which start-up reaches each failure.
struct FailureRow {
  const char* situation;
  std::function<void(MolvaneHome&)> arrange;
  const char* message;
  // What the window shows afterwards.
  bool itunesListed;       // the file scan ran
  bool librariesScanned;   // the library scan ran
  // A value of 0 or 1 means the option was restored from settings (false, true) before the
  // failure.
  int checkBox1;           // -1: as in the layout (ticked); else the restored state
  int checkBox2;           // -1: as in the layout (not ticked)
};

// Writes a value of any type under any root. The HOMEPATH row needs this because it lives under
// the current user, not under the settings key.
void setRaw(MolvaneHome& h, reg::Handle root, const std::string& path, const std::string& name,
            std::uint32_t type, std::vector<std::uint8_t> bytes) {
  reg::Handle key = 0;
  ASSERT_EQ(h.registry.openKey(root, path, reg::kAllAccess, &key), reg::kSuccess);
  h.registry.setValue(key, name, type, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  h.registry.closeKey(key);
}

// Writes raw bytes into the settings key.
void setting(MolvaneHome& h, const std::string& name, std::uint32_t type,
             std::vector<std::uint8_t> bytes) {
  setRaw(h, reg::kLocalMachine, Locations::kSettingsKey, name, type, std::move(bytes));
}

}  // namespace

TEST(StartupFailures, EachFailureStopsTheRestOfStartUpAndIsShownBeforeTheWindow) {
  const std::vector<FailureRow> rows = {
      {"HOMEPATH not a string",
       [](MolvaneHome& h) {
         // A DWORD where a string is expected fails before anything else, so neither scan runs.
         setRaw(h, reg::kCurrentUser, Locations::kVolatileEnvironment, "HOMEPATH", reg::kDword,
                {1, 0, 0, 0});
       },
       "Invalid data type for 'HOMEPATH'", false, false, -1, -1},
      {"settings key missing",
       [](MolvaneHome& h) { h.registry.removeKey(reg::kLocalMachine, Locations::kSettingsKey); },
       "Failed to get data for 'First Use'", true, false, -1, -1},
      {"First Use missing",
       [](MolvaneHome& h) {
         h.registry.removeValue(reg::kLocalMachine, Locations::kSettingsKey, "First Use");
       },
       "Failed to get data for 'First Use'", true, false, -1, -1},
      {"First Use longer than 4 bytes",
       [](MolvaneHome& h) { setting(h, "First Use", reg::kBinary, {1, 0, 0, 0, 0}); },
       "Failed to get data for 'First Use'", true, false, -1, -1},
      {"First Use a short string",
       [](MolvaneHome& h) { setting(h, "First Use", reg::kSz, {'1', 0}); },
       "Invalid data type for 'First Use'", true, false, -1, -1},
      {"Library Name not a string",
       [](MolvaneHome& h) { setting(h, "Library Name", reg::kDword, {1, 0, 0, 0}); },
       "Invalid data type for 'Library Name'", true, false, -1, -1},
      {"writing First Use fails",
       [](MolvaneHome& h) {
         h.registry.setDword(reg::kLocalMachine, Locations::kSettingsKey, "First Use", 0);
         // The stored 0 makes start-up try to write First Use, and the refused write stops it
         // before the library scan.
         h.registry.refuseWrites = true;
       },
       "Failed to set data for 'First Use'", true, false, -1, -1},
      {"Overwrite Library missing",
       [](MolvaneHome& h) {
         h.registry.removeValue(reg::kLocalMachine, Locations::kSettingsKey, "Overwrite Library");
       },
       "Failed to get data for 'Overwrite Library'", true, true, -1, -1},
      {"Overwrite Library a string",
       [](MolvaneHome& h) { setting(h, "Overwrite Library", reg::kSz, {'0', 0}); },
       "Invalid data type for 'Overwrite Library'", true, true, -1, -1},
      {"Copy Content unreadable",
       [](MolvaneHome& h) { setting(h, "Copy Content", reg::kSz, {'1', 0}); },
       "Invalid data type for 'Copy Content'", true, true, 0, -1},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.situation);
    MolvaneHome h;
    // "Lib 1" names no library, so Work takes slot 0 once the library scan runs.
    h.settings("Lib 1", false, true);
    h.iTunesFiles({"iTunes Library.itl", "Notes.txt"});
    h.library("Work", {"Work.txt"});
    row.arrange(h);
    h.start();
    TForm1& f = h.form1();
    EXPECT_EQ(h.reporter.messages, (std::vector<std::string>{row.message}));
    EXPECT_FALSE(f.Showing());  // the box came up before the window
    // If only the iTunes listing ran, the list shows its two files. Once the library scan ran, it
    // shows Work's single Work.txt. If neither ran, the list is empty.
    EXPECT_EQ(f.CheckListBox1->Count(), row.itunesListed && !row.librariesScanned ? 2
                                        : row.librariesScanned                   ? 1
                                                                                 : 0);
    if (!row.librariesScanned) {
      EXPECT_EQ(f.LibGroup->ItemIndex(), -1);
      EXPECT_EQ(f.LibGroup->Item(0), "Lib 1");
      EXPECT_EQ(f.globals().LibCount, 0);
    } else {
      EXPECT_EQ(f.LibGroup->Item(0), "Work");
      EXPECT_EQ(f.LibGroup->ItemIndex(), 0);
    }
    EXPECT_EQ(f.globals().ActiveLib, 0);
    EXPECT_EQ(f.Image1->Top(), 48);
    // With -1 the layout's state remains. The Copy Content row shows 0 because Overwrite Library
    // was already restored from the stored false before Copy Content failed.
    EXPECT_EQ(f.CheckBox1->Checked(), row.checkBox1 < 0 ? true : row.checkBox1 == 1);
    EXPECT_EQ(f.CheckBox2->Checked(), row.checkBox2 < 0 ? false : row.checkBox2 == 1);
    // The program goes on: the window still opens.
    h.app().Run();
    EXPECT_TRUE(f.Showing());
  }
}

// A settings store that cannot be read: its own message first, naming what to fix, then
// start-up as without the settings key. The user's store is never read, so it is not told.
TEST(StartupFailures, AnUnusableSettingsStoreIsToldFirstThenStartUpGoesOn) {
  MolvaneHome h;
  h.settings("Lib 1", false, true);
  h.iTunesFiles({"iTunes Library.itl"});
  h.library("Work", {"Work.txt"});
  h.registry.removeKey(reg::kLocalMachine, Locations::kSettingsKey);
  // The machine store is unusable and the settings key is gone. The store's own message comes
  // first, with a full stop added, and then the First Use failure.
  h.registry.unusable[reg::kLocalMachine] = "The machine's store is broken: fix it";
  h.registry.unusable[reg::kCurrentUser] = "The user's store is broken: fix it";
  h.start();
  TForm1& f = h.form1();
  EXPECT_EQ(h.reporter.messages, (std::vector<std::string>{"The machine's store is broken: fix it.",
                                                           "Failed to get data for 'First Use'"}));
  EXPECT_FALSE(f.Showing());
  EXPECT_EQ(f.globals().MusicFolder, toProgramPath(h.music));
  // The iTunes folder here holds one file. With the settings key unreadable, only the iTunes
  // listing ran, which gives one row.
  EXPECT_EQ(f.CheckListBox1->Count(), 1);
  h.app().Run();
  EXPECT_TRUE(f.Showing());
}

TEST(StartupFailures, WithoutTheSettingsKeyNoKeyIsOpenAndLaterWritesFail) {
  MolvaneHome h;
  h.registry.removeKey(reg::kLocalMachine, Locations::kSettingsKey);
  h.start();
  TRegistry& reg = *h.form1().globals().Reg;
  EXPECT_EQ(reg.RootKey(), reg::kLocalMachine);
  // No key is open, so any later write through this object has no key to go to.
  EXPECT_EQ(reg.CurrentKey(), reg::kNoKey);
  EXPECT_EQ(h.form1().globals().MusicFolder, toProgramPath(h.music));
}

// Without the volatile environment key, the home part is empty, leaving only the music folder's
// own path. Unlike a mistyped HOMEPATH, this gives no message.
TEST(StartupFailures, AMissingHomeGivesAMusicFolderWithoutOneAndNoMessage) {
  MolvaneHome h;
  h.registry.removeKey(reg::kCurrentUser, Locations::kVolatileEnvironment);
  h.start();
  EXPECT_EQ(h.form1().globals().MusicFolder, "\\My Documents\\My Music");
  EXPECT_TRUE(h.reporter.messages.empty());
}
