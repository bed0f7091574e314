#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DatabaseFiles.h"
#include "FakeProcessProbe.h"
#include "ITunesCheck.h"
#include "LibraryExporter.h"
#include "LibraryFiles.h"
#include "Locations.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "NewLibName.h"
#include "StepFaultFileSystem.h"

namespace stdfs = std::filesystem;

namespace {

// "Rock" is active: the iTunes folder holds what iTunes made of it since the last switch, newer
// than Rock's folder. "Jazz" has a further file and a hidden one. Exports go into "Backups".
struct LibraryExportTest : ::testing::Test {
  MolvaneHome h;
  stdfs::path backups;

  void arrange(MolvaneHome& home) {
    const std::vector<std::string> all(LibraryFiles.begin(), LibraryFiles.end());
    for (const char* library : {"Rock", "Jazz"}) {
      stdfs::create_directories(home.librariesRoot / library);
      for (const std::string& file : all)
        writeText(home.librariesRoot / library / file, databaseFileBytes(file, std::string(library) + ": " + file));
      writeText(home.librariesRoot / library / "Artwork.jpg", std::string(library) + "'s artwork");
    }
    writeText(home.librariesRoot / "Jazz" / ".hidden", "the user's own hidden file");
    stdfs::create_directories(home.librariesRoot / "Jazz" / "Sub.dir");
    for (const std::string& file : all) writeText(home.iTunes / file, databaseFileBytes(file, "as iTunes has it: " + file));
    writeText(home.iTunes / "Artwork.jpg", "the iTunes folder's artwork");
    home.settings("Rock", true, false);
  }
  void SetUp() override {
    arrange(h);
    backups = h.temp.path() / "Backups";
    stdfs::create_directories(backups);
  }
  TForm1& f() { return h.form1(); }
  void exportLibrary(const std::string& library) {
    h.backend.onChooseFolder = [this](const std::string&, const std::string&) {
      return toProgramPath(backups);
    };
    f().LibGroup->userSelect(h.slotOf(library));
    f().ExportLib(nullptr);
  }
  std::vector<std::string> filesOf(const std::string& library) {
    std::vector<std::string> out;
    for (const std::string& line : folderContents(h.librariesRoot / library))
      if (line.find('=') != std::string::npos && line[0] != '.') out.push_back(line);
    return out;
  }
};

TEST_F(LibraryExportTest, ALibraryGoesIntoANewFolderOfItsNameAndTheMessageOffersToOpenIt) {
  h.start();
  const auto music = folderContents(h.music);
  h.reporter.takeOffer = true;
  exportLibrary("Jazz");

  ASSERT_EQ(h.backend.pickers.size(), 1u);
  EXPECT_EQ(h.backend.pickers[0].title, "Export library");
  EXPECT_EQ(h.backend.pickers[0].startFolder, toProgramPath(h.music));
  EXPECT_TRUE(h.reporter.messages.empty()) << h.reporter.messages[0];
  // Every file of the folder but its hidden ones; no sub-folder.
  EXPECT_EQ(folderContents(backups / "Jazz"), filesOf("Jazz"));
  EXPECT_EQ(MolvaneHome::namesIn(backups), std::vector<std::string>{"Jazz"});
  EXPECT_EQ(folderContents(h.music), music) << "nothing of Molvane's changes";
  ASSERT_EQ(h.reporter.offers.size(), 1u);
  EXPECT_EQ(h.reporter.offers[0].action, "&Open folder");
  EXPECT_EQ(h.reporter.offers[0].text,
            "The library \"Jazz\" was exported to \"" + toShownPath(backups / "Jazz") +
                "\". iTunes opens it when you hold down the Shift key as iTunes starts and choose "
                "it there; \"Add library from folder...\" brings it back in.");
  ASSERT_EQ(h.shell.calls.size(), 1u);
  EXPECT_EQ(h.shell.calls[0].operation, "open");
  EXPECT_EQ(h.shell.calls[0].file, toProgramPath(backups / "Jazz"));

  // Declined, the folder is not opened.
  h.reporter.takeOffer = false;
  exportLibrary("Jazz");
  EXPECT_EQ(h.shell.calls.size(), 1u);
}

TEST_F(LibraryExportTest, ATakenNameGetsTheNextFreeNumberAndNothingTakenIsTouched) {
  stdfs::create_directories(backups / "Jazz");
  writeText(backups / "Jazz" / "iTunes Library.itl", libraryFileBytes("someone else's"));
  writeText(backups / "Jazz (2)", "a file of that name");
  h.start();
  const auto before = folderContents(backups);
  exportLibrary("Jazz");
  EXPECT_EQ(folderContents(backups / "Jazz (3)"), filesOf("Jazz"));
  const auto after = folderContents(backups);
  for (const std::string& line : before)
    EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
  EXPECT_EQ(after.size(), before.size() + 1 + filesOf("Jazz").size());
  ASSERT_EQ(h.reporter.offers.size(), 1u);
  EXPECT_NE(h.reporter.offers[0].text.find(toShownPath(backups / "Jazz (3)")), std::string::npos);
}

TEST_F(LibraryExportTest, TheActiveLibraryGivesTheITunesFoldersDatabaseFiles) {
  h.start();
  exportLibrary("Rock");
  std::vector<std::string> expected;
  for (const char* file : LibraryFiles)
    expected.push_back(std::string(file) + "=" +
                       databaseFileBytes(file, std::string("as iTunes has it: ") + file));
  expected.push_back("Artwork.jpg=Rock's artwork");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folderContents(backups / "Rock"), expected);
  ASSERT_EQ(h.reporter.offers.size(), 1u);
  EXPECT_NE(h.reporter.offers[0].text.find(
                "It is the active library, so its database files are the iTunes folder's, as "
                "iTunes has them now."),
            std::string::npos)
      << h.reporter.offers[0].text;
}

// What is refused before the picker opens, and what a cancelled picker leaves.
TEST_F(LibraryExportTest, RefusalsComeBeforeThePickerAndChangeNothing) {
  FakeProcessProbe processes;
  h.processes = &processes;
  stdfs::create_directories(h.librariesRoot / "Fresh");
  h.start();
  const struct {
    const char* what;
    std::string library;
    bool iTunesRuns;
    std::string says;
  } cases[] = {
      {"the active library while iTunes runs", "Rock", true, kITunesRunningMessage},
      {"a library without its .itl", "Fresh", false,
       "\"Fresh\" holds no iTunes library yet: there is no \"iTunes Library.itl\" in \"" +
           toShownPath(h.librariesRoot / "Fresh") + "\" to export."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    processes.running = c.iTunesRuns;
    h.reporter.informations.clear();
    exportLibrary(c.library);
    EXPECT_EQ(h.reporter.informations, std::vector<std::string>{c.says});
  }
  EXPECT_TRUE(h.backend.pickers.empty());
  // Another library exports while iTunes runs: iTunes does not touch it.
  processes.running = true;
  exportLibrary("Jazz");
  EXPECT_TRUE(stdfs::is_directory(backups / "Jazz"));
  // The active library's export once the iTunes folder holds no library.
  processes.running = false;
  stdfs::remove(h.iTunes / "iTunes Library.itl");
  h.reporter.informations.clear();
  exportLibrary("Rock");
  ASSERT_EQ(h.reporter.informations.size(), 1u);
  EXPECT_NE(h.reporter.informations[0].find("is the active library, and the iTunes folder"),
            std::string::npos);
  // A cancelled picker makes nothing.
  h.backend.onChooseFolder = [](const std::string&, const std::string&) { return std::string(); };
  f().LibGroup->userSelect(h.slotOf("Jazz"));
  f().ExportLib(nullptr);
  EXPECT_EQ(MolvaneHome::namesIn(backups), std::vector<std::string>{"Jazz"});
  EXPECT_TRUE(h.reporter.messages.empty());
}

// Molvane's own folders take no export: the libraries root and what is in it would list it as
// a library or hide it among the libraries' files, and the iTunes folder's files are switched.
TEST_F(LibraryExportTest, MolvanesOwnFoldersAreRefusedWithTheReason) {
  stdfs::create_directories(h.iTunes / "iTunes Media");
  stdfs::create_directories(h.librariesRoot / "Jazz" / "Sub.dir");
  h.start();
  const auto music = folderContents(h.music);
  const std::string root = "\"" + toShownPath(h.librariesRoot) + "\"";
  const struct {
    const char* what;
    stdfs::path folder;
    std::string says;
  } cases[] = {
      {"the libraries root", h.librariesRoot,
       "\"" + toShownPath(h.librariesRoot) +
           "\" is Molvane's own folder, where it keeps its libraries. Choose a folder outside "
           "it."},
      {"a library's folder", h.librariesRoot / "Jazz",
       "\"" + toShownPath(h.librariesRoot / "Jazz") + "\" is in Molvane's own folder " + root +
           ", where it keeps its libraries. Choose a folder outside it."},
      {"a folder in a library's folder", h.librariesRoot / "Jazz" / "Sub.dir",
       "\"" + toShownPath(h.librariesRoot / "Jazz" / "Sub.dir") +
           "\" is in Molvane's own folder " + root +
           ", where it keeps its libraries. Choose a folder outside it."},
      {"the iTunes folder", h.iTunes,
       "\"" + toShownPath(h.iTunes) +
           "\" is the iTunes folder that Molvane switches: its files change with every switch. "
           "Choose a folder outside it."},
      {"a folder in the iTunes folder", h.iTunes / "iTunes Media",
       "\"" + toShownPath(h.iTunes / "iTunes Media") + "\" is in the iTunes folder \"" +
           toShownPath(h.iTunes) +
           "\" that Molvane switches: its files change with every switch. Choose a folder "
           "outside it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    h.reporter.informations.clear();
    h.backend.onChooseFolder = [&c](const std::string&, const std::string&) {
      return toProgramPath(c.folder);
    };
    f().LibGroup->userSelect(h.slotOf("Jazz"));
    f().ExportLib(nullptr);
    EXPECT_EQ(h.reporter.informations, std::vector<std::string>{c.says});
    EXPECT_TRUE(h.reporter.messages.empty());
    EXPECT_TRUE(h.reporter.offers.empty());
    EXPECT_EQ(folderContents(h.music), music);
  }
}

// Between the check for a free name and the rename into place a folder of that name may be made
// (by another program, or another export); an empty one would be replaced by a plain rename. Here
// it is made at that instant: the export fails, and the folder made stays as it was.
TEST_F(LibraryExportTest, AFolderMadeJustBeforeTheRenameIsNeverReplaced) {
  struct FolderAppears : FaultyFileSystem {
    explicit FolderAppears(fs::FileSystem& files) : FaultyFileSystem(files), inner(files) {}
    fs::Result renameFolder(const std::string& from, const std::string& to) override {
      made = to;
      inner.createDirectory(to);
      return FaultyFileSystem::renameFolder(from, to);
    }
    fs::FileSystem& inner;
    std::string made;
  } appearing(h.files);
  h.filesLayer = &appearing;
  h.start();
  exportLibrary("Jazz");
  EXPECT_EQ(appearing.made, toProgramPath(backups / "Jazz"));
  EXPECT_EQ(MolvaneHome::namesIn(backups), std::vector<std::string>{"Jazz"});
  EXPECT_TRUE(MolvaneHome::namesIn(backups / "Jazz").empty()) << "replaced by the export";
  ASSERT_EQ(h.reporter.messages.size(), 1u);
  EXPECT_NE(h.reporter.messages[0].find("could not be made"), std::string::npos)
      << h.reporter.messages[0];
  EXPECT_TRUE(h.reporter.offers.empty());
  EXPECT_FALSE(stdfs::exists(h.librariesRoot / LibraryExporter::recordName()));
}

// The export's record in the libraries root and its temporary folder have names of their own;
// start-up still removes what an older version, which gave both one name, left behind.
TEST_F(LibraryExportTest, StartUpRemovesAnOlderVersionsLeftoverExport) {
  EXPECT_NE(LibraryExporter::recordName(), LibraryExporter::stagingFolderName());
  const stdfs::path staging = backups / ".molvane-export";
  stdfs::create_directories(staging);
  writeText(staging / "iTunes Library.itl", "half an export");
  writeText(h.librariesRoot / ".molvane-export", toProgramPath(staging) + "\n");
  writeText(backups / "Kept.txt", "the user's");
  h.start();
  EXPECT_EQ(MolvaneHome::namesIn(backups), std::vector<std::string>{"Kept.txt"});
  EXPECT_FALSE(stdfs::exists(h.librariesRoot / ".molvane-export"));
  EXPECT_FALSE(stdfs::exists(h.librariesRoot / LibraryExporter::recordName()));
}

// A failure at any step, before it or after it was done, leaves no half export and no record
// once Molvane starts again; the library is either exported whole or not at all.
TEST_F(LibraryExportTest, AFailureOrACrashAtAnyStepLeavesNoHalfExport) {
  for (int crash = 0; crash < 2; ++crash) {
    for (auto fault : {StepFaultFileSystem::Fault::Before, StepFaultFileSystem::Fault::After}) {
      if (crash && fault == StepFaultFileSystem::Fault::After) continue;
      int whole = 0, none = 0;
      for (std::uint64_t k = 1;; ++k) {
        SCOPED_TRACE((crash ? "crash at step " : "failure at step ") + std::to_string(k));
        ASSERT_LT(k, 40u);
        MolvaneHome home;
        arrange(home);
        const stdfs::path into = home.temp.path() / "Backups";
        stdfs::create_directories(into);
        StepFaultFileSystem faulty(home.files);
        home.filesLayer = &faulty;
        home.start();
        if (crash) faulty.crashAt(faulty.steps() + k);
        else faulty.failAt(faulty.steps() + k, fault);
        home.backend.onChooseFolder = [&](const std::string&, const std::string&) {
          return toProgramPath(into);
        };
        home.form1().LibGroup->userSelect(home.slotOf("Jazz"));
        try {
          home.form1().ExportLib(nullptr);
        } catch (const SimulatedCrash&) {
        }
        if (!faulty.failed() && !faulty.crashed()) break;
        home.filesLayer = nullptr;
        home.restart();
        const auto names = MolvaneHome::namesIn(into);
        if (names.empty()) {
          ++none;
        } else {
          ++whole;
          EXPECT_EQ(names, std::vector<std::string>{"Jazz"});
          std::vector<std::string> jazz;
          for (const std::string& line : folderContents(home.librariesRoot / "Jazz"))
            if (line.find('=') != std::string::npos && line[0] != '.') jazz.push_back(line);
          EXPECT_EQ(folderContents(into / "Jazz"), jazz);
        }
        EXPECT_FALSE(stdfs::exists(home.librariesRoot / LibraryExporter::recordName()));
        EXPECT_TRUE(home.reporter.messages.size() <= 1u);
      }
      EXPECT_GT(none, 5);
      EXPECT_GT(whole, 0);
    }
  }
}

// Out and in again: the exported folder brought back in gives the same files, byte for byte.
TEST_F(LibraryExportTest, AnExportBroughtBackInIsTheSameLibrary) {
  h.start();
  exportLibrary("Jazz");
  h.backend.onChooseFolder = [this](const std::string&, const std::string&) {
    return toProgramPath(backups / "Jazz");
  };
  f().AddLibFromFolder(nullptr);
  EXPECT_EQ(h.form2().Edit1->Text(), "Jazz");
  h.form2().Edit1->userSetText("Jazz again");
  h.form2().Edit1->userKeyDown(VK_RETURN, 0);
  EXPECT_TRUE(h.reporter.messages.empty());
  std::vector<std::string> database;
  for (const std::string& line : filesOf("Jazz"))
    if (isLibraryFile(line.substr(0, line.find('=')))) database.push_back(line);
  EXPECT_EQ(folderContents(h.librariesRoot / "Jazz again"), database);
}

}  // namespace
