/*
 * Drives "Add library from folder..." and file drops end to end through a MolvaneHome test home.
 * Its fake backend answers the folder picker, and its reporter collects what the user would be
 * told. Each test picks or drops a folder and answers the name dialog by typing and pressing
 * Enter. It then checks the libraries root, the iTunes folder, the slots and the messages. The
 * folders brought in live under Elsewhere, outside the music folder. That lets the tests check
 * both that Molvane's own folders are refused and that a copy leaves its source untouched. The
 * last test repeats an import with a file system that fails at each step in turn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DatabaseFiles.h"
#include "FakeProcessProbe.h"
#include "ITunesCheck.h"
#include "LibraryAdder.h"
#include "LibraryFiles.h"
#include "LibraryImport.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "NewLibName.h"
#include "StepFaultFileSystem.h"

namespace stdfs = std::filesystem;

namespace {

// "Rock" (active) and "Jazz" are Molvane's; iTunes' own chooser made libraries in folders below
// "Elsewhere", outside the music folder: "Old Library" holds two of the four database files, a
// media folder and a note of the user's.
struct LibraryImportTest : ::testing::Test {
  // SetUp fills h but does not start it, so each test may first add files, an installed iTunes or
  // a process probe, and only then call start.
  MolvaneHome h;
  stdfs::path elsewhere;

  void SetUp() override {
    // Both libraries and the iTunes folder get every database file, so Old Library is the only one
    // with a partial set.
    const std::vector<std::string> all(LibraryFiles.begin(), LibraryFiles.end());
    h.library("Rock", all);
    h.library("Jazz", all);
    h.iTunesFiles(all);
    h.settings("Rock", true, false);
    elsewhere = h.temp.path() / "Elsewhere";
    makeChooserLibrary("Old Library", {"iTunes Library.itl", "iTunes Music Library.xml"});
    stdfs::create_directories(elsewhere / "Old Library" / "iTunes Media" / "Music");
    writeText(elsewhere / "Old Library" / "iTunes Media" / "Music" / "song.mp3", "a song");
    writeText(elsewhere / "Old Library" / "Notes.txt", "the user's note");
  }
  // Each file's content names its library and file, so a copy can be traced back to its source
  // byte for byte.
  void makeChooserLibrary(const std::string& name, const std::vector<std::string>& files) {
    stdfs::create_directories(elsewhere / name);
    for (const std::string& file : files)
      writeText(elsewhere / name / file, databaseFileBytes(file, name + ": " + file));
  }
  TForm1& f() { return h.form1(); }
  TForm2& dialog() { return h.form2(); }
  // "Add library from folder..." with the picker answered by the folder (none: cancelled).
  void addFromFolder(const std::string& folder) {
    // The answer ignores title and start folder, which the backend still records in pickers; an
    // empty folder stands for a cancelled picker.
    h.backend.onChooseFolder = [folder](const std::string&, const std::string&) { return folder; };
    f().AddLibFromFolder(nullptr);
  }
  // The name is checked and the folder copied only when Enter is pressed, as a user would.
  void enter(const std::string& name) {
    dialog().Edit1->userSetText(name);
    dialog().Edit1->userKeyDown(VK_RETURN, 0);
  }
  // Empty slots read <empty>, so both the order and the free slots can be compared.
  std::vector<std::string> slots() {
    std::vector<std::string> out;
    for (int i = 0; i < f().LibGroup->Count(); ++i) out.push_back(f().LibGroup->Item(i));
    return out;
  }
  // Errors and information together, one per line; an empty result means the user was told nothing
  // at all.
  std::string said() {
    std::string all;
    for (const auto& list : {h.reporter.messages, h.reporter.informations})
      for (const std::string& text : list) all += text + "\n";
    return all;
  }
};

TEST_F(LibraryImportTest, TheFolderIsCopiedInUnderTheNameGivenAndLeftAsItWas) {
  h.start();
  const auto sourceBefore = folderContents(elsewhere);
  const std::string folder = toProgramPath(elsewhere / "Old Library");
  addFromFolder(folder);

  // Exactly one picker opened, starting in the music folder, which holds the iTunes folder and
  // Molvane's libraries root alike.
  ASSERT_EQ(h.backend.pickers.size(), 1u);
  EXPECT_EQ(h.backend.pickers[0].title, "Add library from folder");
  EXPECT_EQ(h.backend.pickers[0].startFolder, toProgramPath(h.music));
  ASSERT_TRUE(dialog().Showing());
  EXPECT_EQ(dialog().Caption(), "Library name");
  // The folder's own name is proposed and fully selected, so typing replaces it.
  EXPECT_EQ(dialog().Edit1->Text(), "Old Library");
  EXPECT_TRUE(dialog().Edit1->AllSelected());
  EXPECT_EQ(dialog().SourceFolder(), folder);

  enter("Old Library");
  EXPECT_EQ(said(), "");
  EXPECT_FALSE(dialog().Showing());
  // The two database files the folder holds, byte for byte; nothing else of it.
  EXPECT_EQ(folderContents(h.librariesRoot / "Old Library"),
            (std::vector<std::string>{"iTunes Library.itl=" +
                                          libraryFileBytes("Old Library: iTunes Library.itl"),
                                      "iTunes Music Library.xml=Old Library: iTunes Music Library.xml"}));
  // The source tree, media folder and note included, is unchanged after the copy.
  EXPECT_EQ(folderContents(elsewhere), sourceBefore);
  // The new library takes the first free slot after the two existing ones and LibCount counts it.
  // Rock stays the active library stored under Library Name.
  EXPECT_EQ(slots(), (std::vector<std::string>{"Jazz", "Rock", "Old Library", "<empty>", "<empty>"}));
  EXPECT_EQ(f().globals().LibCount, 3);
  EXPECT_EQ(h.storedText("Library Name"), "Rock");
  EXPECT_EQ(MolvaneHome::namesIn(h.librariesRoot),
            (std::vector<std::string>{"Jazz", "Old Library", "Rock"}));

  // The next start lists it, and it switches like any library.
  h.restart();
  // Switching to it puts its library file into the iTunes folder, the same as for any other
  // library.
  f().LibGroup->userSelect(h.slotOf("Old Library"));
  f().Button2->userClick();
  EXPECT_EQ(readText(h.iTunes / "iTunes Library.itl"),
            libraryFileBytes("Old Library: iTunes Library.itl"));
}

// A library saved by an iTunes newer than the installed one is brought in, the user told which
// iTunes saved it; the same or an older one, or an installed iTunes of no known version, says
// nothing.
TEST_F(LibraryImportTest, ALibraryOfANewerITunesIsBroughtInWithAWord) {
  FixedInstalledITunes installed("12.13.2.3");
  h.installedITunes = &installed;
  makeChooserLibrary("Newer", {"iTunes Music Library.xml"});
  writeText(elsewhere / "Newer" / "iTunes Library.itl", libraryFileBytes("Newer", "99.0"));
  h.start();
  addFromFolder(toProgramPath(elsewhere / "Newer"));
  EXPECT_EQ(h.reporter.informations,
            std::vector<std::string>{"The library in \"" + toShownPath(elsewhere / "Newer") +
                                     "\" was last saved by iTunes 99.0, newer than the iTunes on "
                                     "this computer (12.13.2.3), which may refuse to open it."});
  ASSERT_TRUE(dialog().Showing());
  enter("Newer");
  EXPECT_EQ(readText(h.librariesRoot / "Newer" / "iTunes Library.itl"),
            libraryFileBytes("Newer", "99.0"));

  h.reporter.informations.clear();
  // With no known installed version there is nothing to compare, so Old Library draws no word and
  // its dialog opens as usual.
  installed.installed = "";
  addFromFolder(toProgramPath(elsewhere / "Old Library"));
  EXPECT_TRUE(h.reporter.informations.empty());
  EXPECT_TRUE(dialog().Showing());
}

// What the checks refuse, each with its reason and nothing changed; the dialog never opens.
TEST_F(LibraryImportTest, FoldersThatCannotBeBroughtInAreRefusedWithTheReason) {
  makeChooserLibrary("Half", {"iTunes Music Library.xml", "iTunes Library Extras.itdb"});
  // A copy of a library stopped half way: its library file is damaged.
  makeChooserLibrary("Cut", {"iTunes Music Library.xml"});
  // A default header over 856 bytes makes a 1,000-byte file that claims 48,118,272, like a copy
  // cut off part way.
  LibraryFileHeader cut;
  cut.recordedLength = 48118272;
  writeText(elsewhere / "Cut" / "iTunes Library.itl", cut.bytes(std::string(856, 'x')));
  stdfs::create_directories(elsewhere / "Empty");
  writeText(elsewhere / "a file", "not a folder");
  h.start();
  // Snapshots of both folders prove that no refusal writes anything.
  const auto root = folderContents(h.librariesRoot);
  const auto iTunes = folderContents(h.iTunes);
  const struct {
    const char* what;
    stdfs::path folder;
    std::string says;
  } cases[] = {
      {"a folder without the .itl, with some of the other three", elsewhere / "Half",
       "\"" + toShownPath(elsewhere / "Half") +
           "\" holds no iTunes library: there is no \"iTunes Library.itl\" in it."},
      {"a damaged library file", elsewhere / "Cut",
       "The library file in \"" + toShownPath(elsewhere / "Cut") +
           "\" is damaged: it ends after 1,000 of its 48,118,272 bytes. iTunes could not open "
           "it, so Molvane does not bring it in."},
      {"an empty folder", elsewhere / "Empty",
       "\"" + toShownPath(elsewhere / "Empty") +
           "\" holds no iTunes library: there is no \"iTunes Library.itl\" in it."},
      {"a file", elsewhere / "a file",
       "\"" + toShownPath(elsewhere / "a file") +
           "\" is not a folder. Choose the folder that holds the library's \"iTunes Library.itl\"."},
      {"the iTunes folder", h.iTunes,
       "\"" + toShownPath(h.iTunes) +
           "\" is the iTunes folder that Molvane switches: its library is already here, as the "
           "active library's."},
      {"a library's folder", h.librariesRoot / "Jazz",
       "\"" + toShownPath(h.librariesRoot / "Jazz") +
           "\" is the folder of the library \"Jazz\", which is already here."},
      {"a library's folder named in another case", h.librariesRoot / "JAZZ",
       "\"" + toShownPath(h.librariesRoot / "JAZZ") +
           "\" is the folder of the library \"Jazz\", which is already here."},
      {"the libraries root", h.librariesRoot,
       "\"" + toShownPath(h.librariesRoot) + "\" is in Molvane's own folder \"" +
           toShownPath(h.librariesRoot) + "\", whose libraries are already here."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Where names are case-sensitive, JAZZ is no folder at all, so the case is skipped.
    if (c.folder == h.librariesRoot / "JAZZ" && !stdfs::exists(c.folder)) continue;  // POSIX
    h.reporter.informations.clear();
    addFromFolder(toProgramPath(c.folder));
    // Each refusal is a single piece of information, never an error, and comes before the name
    // dialog.
    EXPECT_EQ(h.reporter.informations, std::vector<std::string>{c.says});
    EXPECT_FALSE(dialog().Showing());
  }
  EXPECT_TRUE(h.reporter.messages.empty());
  EXPECT_EQ(folderContents(h.librariesRoot), root);
  EXPECT_EQ(folderContents(h.iTunes), iTunes);
  // LibCount still counts only Rock and Jazz.
  EXPECT_EQ(f().globals().LibCount, 2);

  // A cancelled picker does nothing at all.
  h.reporter.informations.clear();
  addFromFolder("");
  EXPECT_EQ(said(), "");
  EXPECT_FALSE(dialog().Showing());
}

// The iTunes folder and Molvane's own folders are refused however the picker reaches them: with
// a trailing separator, in another case where the file system ignores case, through a link,
// and below them.
TEST_F(LibraryImportTest, MolvanesOwnFoldersAreRefusedHoweverTheyAreReached) {
  stdfs::create_directories(h.iTunes / "iTunes Media" / "Music");
  writeText(h.iTunes / "iTunes Media" / "iTunes Library.itl", "a copy the user put there");
  stdfs::create_directories(h.librariesRoot / "Jazz" / "Old");
  writeText(h.librariesRoot / "Jazz" / "Old" / "iTunes Library.itl", "an old copy");
  const stdfs::path linkedMusic = h.temp.path() / "Linked Music";
  const stdfs::path linkedITunes = h.temp.path() / "Linked iTunes";
#if !defined(_WIN32)
  // The links reach the music folder and the iTunes folder by another path; on Windows none is
  // made.
  stdfs::create_directory_symlink(h.music, linkedMusic);
  stdfs::create_directory_symlink(h.iTunes, linkedITunes);
#endif
  h.start();
  const auto music = folderContents(h.music);
  // Each message names the folder as given, then says whether it is the iTunes folder, lies in it,
  // or lies in the libraries root.
  const std::string iTunesIs =
      "\" is the iTunes folder that Molvane switches: its library is already here, as the "
      "active library's.";
  const std::string inITunes = "\" is in the iTunes folder \"" + toShownPath(h.iTunes) +
                               "\" that Molvane switches: its library is already here, as the "
                               "active library's.";
  const std::string inRoot = "\" is in Molvane's own folder \"" + toShownPath(h.librariesRoot) +
                             "\", whose libraries are already here.";
  const std::string jazz = "\" is the folder of the library \"Jazz\", which is already here.";
  // Program paths use backslashes, so an appended backslash is a trailing separator. A folder
  // inside a library's folder draws the root's message, not the library's.
  const struct {
    const char* what;
    std::string folder;  // in the program's form
    std::string after;   // what is said after the folder as given
  } cases[] = {
      {"the iTunes folder with a trailing separator", toProgramPath(h.iTunes) + "\\", iTunesIs},
      {"the iTunes folder in another case", toProgramPath(h.music / "ITUNES"), iTunesIs},
      {"the iTunes folder through a link to it", toProgramPath(linkedITunes), iTunesIs},
      {"the iTunes folder through a link to the music folder",
       toProgramPath(linkedMusic / "iTunes"), iTunesIs},
      {"a folder in the iTunes folder", toProgramPath(h.iTunes / "iTunes Media"), inITunes},
      {"a folder deeper in the iTunes folder", toProgramPath(h.iTunes / "iTunes Media" / "Music"),
       inITunes},
      {"a folder in the iTunes folder through a link",
       toProgramPath(linkedITunes / "iTunes Media"), inITunes},
      {"the libraries root through a link", toProgramPath(linkedMusic / "Molvane"), inRoot},
      {"the libraries root with a trailing separator", toProgramPath(h.librariesRoot) + "\\",
       inRoot},
      {"a library's folder through a link", toProgramPath(linkedMusic / "Molvane" / "Jazz"), jazz},
      {"a folder in a library's folder", toProgramPath(h.librariesRoot / "Jazz" / "Old"), inRoot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A link this system cannot make here, or a case it tells apart, is no such folder.
    if (!h.files.isDirectory(c.folder)) continue;
    // Cancel closes any dialog left from an earlier case, so Showing reflects this case alone.
    dialog().Cancel(nullptr);
    h.reporter.informations.clear();
    addFromFolder(c.folder);
    // The path in the message is shownPath of the folder as given, so links and case are not
    // resolved in what the user reads.
    EXPECT_EQ(h.reporter.informations,
              std::vector<std::string>{"\"" + h.files.shownPath(c.folder) + c.after});
    EXPECT_FALSE(dialog().Showing());
  }
  EXPECT_TRUE(h.reporter.messages.empty());
  EXPECT_EQ(folderContents(h.music), music);
  EXPECT_EQ(f().globals().LibCount, 2);
}

// The name proposed is the folder's own where the name rules take it; the usual checks apply to
// what the user enters.
TEST_F(LibraryImportTest, TheNameIsProposedWhereTheRulesTakeItAndCheckedAsAnyName) {
  makeChooserLibrary("Rock.2008", {"iTunes Library.itl"});
  makeChooserLibrary("Jazz", {"iTunes Library.itl"});
  h.start();

  // Rock.2008 is a name the rules refuse, so nothing is proposed. Entering it anyway draws one
  // message and keeps the dialog open; the corrected Rock 2008 is then copied.
  addFromFolder(toProgramPath(elsewhere / "Rock.2008"));
  EXPECT_EQ(dialog().Edit1->Text(), "") << "a name the library scan would pass over";
  enter("Rock.2008");
  ASSERT_EQ(h.reporter.messages.size(), 1u);
  EXPECT_TRUE(dialog().Showing());
  enter("Rock 2008");
  EXPECT_FALSE(dialog().Showing());
  EXPECT_EQ(readText(h.librariesRoot / "Rock 2008" / "iTunes Library.itl"),
            libraryFileBytes("Rock.2008: iTunes Library.itl"));

  // The proposed Jazz duplicates an existing library, so Enter refuses it and the existing Jazz's
  // library file stays as it was.
  addFromFolder(toProgramPath(elsewhere / "Jazz"));
  EXPECT_EQ(dialog().Edit1->Text(), "Jazz");
  dialog().Edit1->userKeyDown(VK_RETURN, 0);
  ASSERT_EQ(h.reporter.messages.size(), 2u);
  EXPECT_EQ(h.reporter.messages[1], "There is already a library named \"Jazz\".");
  EXPECT_TRUE(dialog().Showing());
  EXPECT_EQ(readText(h.librariesRoot / "Jazz" / "iTunes Library.itl"),
            libraryFileBytes("iTunes Library.itl"));

  // Closed by its close box, the dialog then adds a new library again, not the folder's.
  dialog().userClose();
  // The close box must clear the source folder: Button1 then opens an empty dialog, and Enter
  // makes Blues with no files at all.
  f().Button1->userClick();
  EXPECT_EQ(dialog().SourceFolder(), "");
  EXPECT_EQ(dialog().Edit1->Text(), "");
  enter("Blues");
  EXPECT_TRUE(stdfs::is_directory(h.librariesRoot / "Blues"));
  EXPECT_TRUE(MolvaneHome::namesIn(h.librariesRoot / "Blues").empty());
}

TEST_F(LibraryImportTest, WithEverySlotInUseNeitherThePickerNorADropGoesOn) {
  // Three more libraries fill all five slots.
  for (const char* name : {"A", "B", "C"}) h.library(name, {"iTunes Library.itl"});
  h.start();
  ASSERT_EQ(f().globals().LibCount, 5);
  // Both the picker route and a drop stop before any picker opens, each with the same information.
  addFromFolder(toProgramPath(elsewhere / "Old Library"));
  f().FormDropFiles(nullptr, {toProgramPath(elsewhere / "Old Library")});
  EXPECT_TRUE(h.backend.pickers.empty());
  EXPECT_EQ(h.reporter.informations, (std::vector<std::string>{"All 5 library slots are in use.",
                                                               "All 5 library slots are in use."}));
  EXPECT_FALSE(dialog().Showing());
  // The menu offers it all the same, so that the refusal says why.
  const std::vector<TMenuItem> menu = f().LibGroupMenu(0);
  const auto item = std::find_if(menu.begin(), menu.end(), [](const TMenuItem& i) {
    return i.caption == "Add library from &folder...";
  });
  ASSERT_NE(item, menu.end());
  EXPECT_TRUE(item->enabled);
}

TEST_F(LibraryImportTest, ADropOfTheFolderOrOfItsLibraryFileBringsItIn) {
  h.start();
  const std::string folder = toProgramPath(elsewhere / "Old Library");
  const struct {
    const char* what;
    std::vector<std::string> paths;
    std::string folder;  // what the dialog brings in; empty: refused
    std::string says;
  } cases[] = {
      {"the folder", {folder}, folder, ""},
      {"its iTunes Library.itl", {folder + "\\iTunes Library.itl"}, folder, ""},
      {"another of its files", {folder + "\\Notes.txt"}, "",
       "\"" + toShownPath(elsewhere / "Old Library" / "Notes.txt") +
           "\" is not a folder. Choose the folder that holds the library's \"iTunes Library.itl\"."},
      {"two folders", {folder, toProgramPath(h.librariesRoot / "Jazz")}, "",
       "Drop one library's folder at a time, or its \"iTunes Library.itl\"."},
      {"the iTunes folder's library file", {toProgramPath(h.iTunes / "iTunes Library.itl")}, "",
       "\"" + toShownPath(h.iTunes) +
           "\" is the iTunes folder that Molvane switches: its library is already here, as the "
           "active library's."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialog().Cancel(nullptr);
    h.reporter.informations.clear();
    f().userDropFiles(c.paths);
    EXPECT_EQ(dialog().Showing(), !c.folder.empty());
    EXPECT_EQ(dialog().SourceFolder(), c.folder);
    EXPECT_EQ(h.reporter.informations,
              c.says.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.says});
  }
  EXPECT_TRUE(h.backend.pickers.empty());
  f().userDropFiles({folder});
  enter("Dropped");
  EXPECT_EQ(MolvaneHome::namesIn(h.librariesRoot / "Dropped"),
            (std::vector<std::string>{"iTunes Library.itl", "iTunes Music Library.xml"}));
}

// Between the choice and Enter the folder may change; and iTunes may have it open.
TEST_F(LibraryImportTest, TheFolderIsAskedAgainAtEnterAndRefusedWhileITunesRuns) {
  // The probe reports iTunes running only for the first Enter.
  FakeProcessProbe processes;
  h.processes = &processes;
  h.start();
  addFromFolder(toProgramPath(elsewhere / "Old Library"));
  processes.running = true;
  enter("Old");
  EXPECT_EQ(h.reporter.messages, std::vector<std::string>{kITunesRunningMessage});
  processes.running = false;
  // Removing the library file between choice and Enter shows the folder is checked again at Enter
  // rather than taken from the earlier check.
  stdfs::remove(elsewhere / "Old Library" / "iTunes Library.itl");
  enter("Old");
  ASSERT_EQ(h.reporter.messages.size(), 2u);
  EXPECT_NE(h.reporter.messages[1].find("holds no iTunes library"), std::string::npos);
  EXPECT_FALSE(stdfs::exists(h.librariesRoot / "Old"));
  EXPECT_TRUE(dialog().Showing());
}

// A failure at any step of the copy, before the step or after it was done, leaves no library,
// no half-made folder and no slot; the folder brought in is never changed.
TEST_F(LibraryImportTest, AFailureAtAnyStepLeavesNothingBehind) {
  // Full holds all four database files, giving the copy its longest run of steps.
  makeChooserLibrary("Full", {LibraryFiles.begin(), LibraryFiles.end()});
  const auto sourceBefore = folderContents(elsewhere);
  int refused = 0;
  // Each kind of fault is placed at step 1, 2, 3 and so on of the import until a run ends without
  // reaching it; 40 bounds the search.
  for (auto fault : {StepFaultFileSystem::Fault::Before, StepFaultFileSystem::Fault::After}) {
    for (std::uint64_t k = 1;; ++k) {
      SCOPED_TRACE("failure at step " + std::to_string(k));
      ASSERT_LT(k, 40u);
      // A fresh home per run, so nothing from an earlier fault is left for the next.
      MolvaneHome home;
      StepFaultFileSystem faulty(home.files);
      const std::vector<std::string> all(LibraryFiles.begin(), LibraryFiles.end());
      home.library("Rock", all);
      home.iTunesFiles(all);
      home.settings("Rock", true, false);
      home.filesLayer = &faulty;
      home.start();
      // steps() counts what start already did, so k counts from the import's first step.
      faulty.failAt(faulty.steps() + k, fault);
      // The source folder lives in the fixture's temp folder, hence the capture of this.
      home.backend.onChooseFolder = [this](const std::string&, const std::string&) {
        return toProgramPath(elsewhere / "Full");
      };
      home.form1().AddLibFromFolder(nullptr);
      home.form2().Edit1->userSetText("Full");
      home.form2().Edit1->userKeyDown(VK_RETURN, 0);
      EXPECT_EQ(folderContents(elsewhere), sourceBefore);
      // The fault was never reached: the import ran to its end, and the copy must hold the same
      // names as the source.
      if (!faulty.failed()) {
        EXPECT_EQ(MolvaneHome::namesIn(home.librariesRoot / "Full"), MolvaneHome::namesIn(elsewhere / "Full"));
        break;
      }
      // Rock and Full make a LibCount of 2, so the failing step came after the library was listed.
      if (home.form1().globals().LibCount == 2) {
        // Only a failed flush once the folder has its name: the library is whole and listed.
        EXPECT_EQ(faulty.log().back().rfind("flushFolder", 0), 0u) << faulty.log().back();
        EXPECT_EQ(MolvaneHome::namesIn(home.librariesRoot / "Full").size(), 4u);
        continue;
      }
      // Otherwise the import was refused: one message, only Rock in the root, slot 1 still empty
      // and the dialog open for another try.
      ++refused;
      EXPECT_EQ(home.reporter.messages.size(), 1u);
      EXPECT_EQ(MolvaneHome::namesIn(home.librariesRoot), std::vector<std::string>{"Rock"});
      EXPECT_EQ(home.form1().LibGroup->Item(1), "<empty>");
      EXPECT_TRUE(home.form2().Showing());
    }
  }
  // More than eight refused runs shows the faults landed across many steps, not just the first or
  // last.
  EXPECT_GT(refused, 8);
}

}  // namespace
