// Before a switch the library files it moves are looked at: a damaged library, or one saved by a
// newer iTunes than the installed one, is made active only when the user says Yes, and a
// damaged file in the iTunes folder is not saved over the active library's own copy unasked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DatabaseFiles.h"
#include "LibraryHeader.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "controls/TRadioGroup.h"

namespace stdfs = std::filesystem;

namespace {

const std::string kItl = "iTunes Library.itl";

// "Lib 1" is active and the iTunes folder holds its files; "Lib 2" is selected. Every file's
// text names its folder.
struct LibraryFileQuestion : ::testing::Test {
  MolvaneHome h;
  FixedInstalledITunes installed{"12.13.2.3"};

  LibraryFileQuestion() {
    for (const char* library : {"Lib 1", "Lib 2"}) {
      h.library(library);
      for (const std::string& f : kDatabase)
        writeText(h.librariesRoot / library / f,
                  databaseFileBytes(f, std::string(library) + " " + f));
    }
    for (const std::string& f : kDatabase)
      writeText(h.iTunes / f, databaseFileBytes(f, "Lib 1 " + f));
    h.settings("Lib 1", false, false);
    h.installedITunes = &installed;
  }
  void start() {
    h.start();
    h.form1().LibGroup->userSelect(h.slotOf("Lib 2"));
  }
  void click() { h.form1().Button2->userClick(); }
  std::vector<std::string> everything() { return folderContents(h.temp.path()); }

  // A No: nothing on disk, in the settings or at the lamp has changed.
  void expectNothingChanged(const std::vector<std::string>& before, int writes) {
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(h.registry.writes, writes);
    EXPECT_EQ(h.form1().globals().ActiveLib, h.slotOf("Lib 1"));
    EXPECT_EQ(h.form1().Image1->Top(), 48 + 24 * h.slotOf("Lib 1"));
    EXPECT_TRUE(h.reporter.messages.empty());
  }
};

std::string cutShort(const std::string& text) {
  LibraryFileHeader header;
  header.recordedLength = 48118272;
  return header.bytes(text);
}

TEST_F(LibraryFileQuestion, ADamagedLibraryIsAskedAboutNoChangesNothingYesSwitches) {
  const std::string damaged = cutShort("Lib 2 half");
  writeText(h.librariesRoot / "Lib 2" / kItl, damaged);
  start();
  const std::vector<std::string> before = everything();
  const int writes = h.registry.writes;
  click();
  const std::string question =
      "The library file of \"Lib 2\" is damaged: it ends after " + groupedCount(damaged.size()) +
      " of its 48,118,272 bytes. iTunes will not be able to open it. Make \"Lib 2\" active "
      "anyway?";
  EXPECT_EQ(h.reporter.questions, std::vector<std::string>{question});
  EXPECT_TRUE(h.reporter.yesByDefault.empty()) << "No is the default";
  expectNothingChanged(before, writes);

  h.reporter.answer = true;
  click();
  EXPECT_EQ(h.storedText("Library Name"), "Lib 2");
  EXPECT_EQ(h.form1().Image1->Top(), 48 + 24 * h.slotOf("Lib 2"));
  EXPECT_EQ(readText(h.iTunes / kItl), damaged);
}

TEST_F(LibraryFileQuestion, ALibraryOfANewerITunesIsAskedAboutNoChangesNothingYesSwitches) {
  writeText(h.librariesRoot / "Lib 2" / kItl, libraryFileBytes("Lib 2 new", "99.0"));
  start();
  const std::vector<std::string> before = everything();
  const int writes = h.registry.writes;
  click();
  EXPECT_EQ(h.reporter.questions,
            std::vector<std::string>{
                "\"Lib 2\" was last saved by iTunes 99.0, newer than the iTunes on this computer "
                "(12.13.2.3), which may refuse to open it. Make \"Lib 2\" active anyway?"});
  expectNothingChanged(before, writes);

  h.reporter.answer = true;
  click();
  EXPECT_EQ(h.storedText("Library Name"), "Lib 2");
  EXPECT_EQ(readText(h.iTunes / kItl), libraryFileBytes("Lib 2 new", "99.0"));
}

// Versions are compared number by number; the same or an older iTunes, or an installed one of
// no known version, asks nothing.
TEST_F(LibraryFileQuestion, ALibraryOfTheSameOrAnOlderITunesOrOfAnUnknownOneAsksNothing) {
  struct Case {
    const char* saved;
    const char* installed;
  };
  for (const Case c : {Case{"12.13.2.3", "12.13.2.3"}, Case{"12.9", "12.13.2.3"},
                       Case{"8.0", "12.13.2.3"}, Case{"99.0", ""}}) {
    SCOPED_TRACE(std::string(c.saved) + " installed " + c.installed);
    installed.installed = c.installed;
    writeText(h.librariesRoot / "Lib 2" / kItl, libraryFileBytes("Lib 2", c.saved));
    if (!h.started()) start();
    h.form1().LibGroup->userSelect(h.slotOf("Lib 2"));
    h.reporter.questions.clear();
    click();
    EXPECT_TRUE(h.reporter.questions.empty());
    EXPECT_EQ(h.storedText("Library Name"), "Lib 2");
    // Back to "Lib 1" for the next case.
    h.form1().LibGroup->userSelect(h.slotOf("Lib 1"));
    click();
    ASSERT_EQ(h.storedText("Library Name"), "Lib 1");
    h.clock.time.second += 2;
  }
}

// With the save-back ticked, a damaged library file in the iTunes folder (iTunes left it so) is
// not written over "Lib 1"'s own copy: Yes switches without saving back, and what the switch
// replaces, the damaged file too, is kept; the switch can still be undone.
TEST_F(LibraryFileQuestion, ADamagedITunesFolderFileIsNotSavedOverTheActiveLibrarysCopy) {
  h.settings("Lib 1", true, false);
  const std::string damaged = "iTunes Library.itl";  // what a failed write can leave
  writeText(h.iTunes / kItl, damaged);
  writeText(h.iTunes / kDatabase[1], "Lib 1 played " + kDatabase[1]);
  start();
  const std::vector<std::string> before = everything();
  const int writes = h.registry.writes;
  click();
  EXPECT_EQ(h.reporter.questions,
            std::vector<std::string>{
                "The iTunes folder's library file is damaged: it is not an iTunes library "
                "file. Keep \"Lib 1\"'s own copy and make \"Lib 2\" active?"});
  expectNothingChanged(before, writes);

  const std::vector<std::string> lib1Before = folderContents(h.librariesRoot / "Lib 1");
  h.reporter.answer = true;
  click();
  EXPECT_EQ(h.reporter.questions.size(), 2u);
  EXPECT_EQ(h.storedText("Library Name"), "Lib 2");
  EXPECT_EQ(folderContents(h.librariesRoot / "Lib 1"), lib1Before) << "nothing saved back";
  for (const std::string& f : kDatabase)
    EXPECT_EQ(readText(h.iTunes / f), databaseFileBytes(f, "Lib 2 " + f));
  const stdfs::path kept = h.librariesRoot / ".replaced" / "2026-12-12 15.04.05" / "iTunes";
  EXPECT_EQ(readText(kept / kItl), damaged);
  EXPECT_EQ(readText(kept / kDatabase[1]), "Lib 1 played " + kDatabase[1]);

  // Undone, the iTunes folder gets its files back, the damaged one after its own question.
  h.clock.time.second += 1;
  h.reporter.questions.clear();
  h.form1().UndoLastSwitch(nullptr);
  ASSERT_EQ(h.reporter.questions.size(), 2u);
  EXPECT_EQ(h.reporter.questions[1],
            "The library file of \"Lib 1\" is damaged: it is not an iTunes library file. iTunes "
            "will not be able to open it. Make \"Lib 1\" active anyway?");
  EXPECT_EQ(h.storedText("Library Name"), "Lib 1");
  EXPECT_EQ(readText(h.iTunes / kItl), damaged);
  EXPECT_EQ(readText(h.iTunes / kDatabase[1]), "Lib 1 played " + kDatabase[1]);
  EXPECT_EQ(folderContents(h.librariesRoot / "Lib 1"), lib1Before);
}

// A library file that cannot be read (another program holds it) asks nothing: the switch's own
// copy of it is what fails, and says why.
TEST_F(LibraryFileQuestion, AnUnreadableLibraryFileAsksNothing) {
  h.settings("Lib 1", true, false);
  h.files.failOn("readStart", kItl, fs::Error::AccessDenied, "held by another program");
  start();
  click();
  EXPECT_TRUE(h.reporter.questions.empty());
  EXPECT_EQ(h.storedText("Library Name"), "Lib 2");
}

// A whole file in the iTunes folder is saved back as ever, and the damaged one where the active
// library has no copy of its own to lose asks nothing.
TEST_F(LibraryFileQuestion, TheSaveBackAsksOnlyWhenAGoodCopyIsAtStake) {
  h.settings("Lib 1", true, false);
  writeText(h.iTunes / kItl, libraryFileBytes("Lib 1 played"));
  start();
  click();
  EXPECT_TRUE(h.reporter.questions.empty());
  EXPECT_EQ(readText(h.librariesRoot / "Lib 1" / kItl), libraryFileBytes("Lib 1 played"));

  // "Lib 2", active now, has no library file of its own: the damaged one is saved into it
  // unasked, and "Lib 1"'s whole one goes into the iTunes folder.
  writeText(h.iTunes / kItl, "damaged");
  stdfs::remove(h.librariesRoot / "Lib 2" / kItl);
  h.clock.time.second += 1;
  h.form1().LibGroup->userSelect(h.slotOf("Lib 1"));
  click();
  EXPECT_TRUE(h.reporter.questions.empty());
  EXPECT_EQ(h.storedText("Library Name"), "Lib 1");
  EXPECT_EQ(readText(h.librariesRoot / "Lib 2" / kItl), "damaged");
}

}  // namespace
