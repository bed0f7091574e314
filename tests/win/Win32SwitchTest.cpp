// "Make library active" through the main window over the real registry and files: the switch
// goes through and stores "Library Name" in the settings key, and a file that another program
// holds open without sharing (which only Windows enforces) makes it fail with nothing changed.
#include <gtest/gtest.h>

#include <iterator>

#include "CaseNames.h"
#include "DatabaseFiles.h"
#include "LibrarySwitch.h"
#include "Main.h"
#include "TempDir.h"
#include "WineHome.h"

namespace {

namespace stdfs = std::filesystem;

// Names below the music folder that a switch leaves behind: temporaries, backups, its journal.
// (The folder of the sets of replaced files and the record of the active library are meant to
// stay.)
std::vector<std::string> leftovers(const std::map<std::string, std::string>& files) {
  std::vector<std::string> found;
  for (const auto& [path, content] : files)
    if (stdfs::path(path).filename().string().front() == '.' && path != "Molvane\\.replaced" &&
        path != "Molvane\\.active-library")
      found.push_back(path);
  return found;
}

class WineSwitch : public WineHome {
protected:
  // Lib 1 active, Lib 2 selected, with the option to save the iTunes files back first.
  void arrange() {
    settings("Lib 1", 1, 1, 0);
    fill(iTunes(), kDatabase, "iTunes");
    fill(iTunes(), {"Artwork.db"}, "iTunes");
    fill(library("Lib 1"), kDatabase, "Lib 1");
    fill(library("Lib 2"), kDatabase, "Lib 2");
    start();
    ASSERT_EQ(slots()[1], "Lib 2");
    form1->LibGroup->userSelect(1);
    ASSERT_EQ(listed(), names(library("Lib 2")));
  }
};

TEST_F(WineSwitch, StoresTheNameAndMovesTheFiles) {
  arrange();
  const int indicatorBefore = form1->Image1->Top();
  form1->Button2->userClick();

  EXPECT_TRUE(reporter.messages.empty()) << reporter.messages.front();
  EXPECT_EQ(stored("Library Name", REG_SZ), bytesOf(std::string("Lib 2\0", 6)));
  for (const std::string& n : kDatabase) {
    EXPECT_EQ(readText(iTunes() / n), databaseFileBytes(n, "Lib 2:" + n));
    EXPECT_EQ(readText(library("Lib 1") / n), databaseFileBytes(n, "iTunes:" + n))
        << "saved back";
    EXPECT_EQ(readText(library("Lib 2") / n), databaseFileBytes(n, "Lib 2:" + n));
  }
  EXPECT_EQ(readText(iTunes() / "Artwork.db"), "iTunes:Artwork.db") << "not ticked";
  EXPECT_EQ(form1->globals().ActiveLib, 1);
  EXPECT_NE(form1->Image1->Top(), indicatorBefore);
  EXPECT_TRUE(leftovers(snapshot()).empty());

  // What the switch replaced is kept in a set named for the clock's time, in a hidden folder.
  const stdfs::path sets = library(".replaced");
  const stdfs::path set = sets / "2026-12-12 15.04.05";
  for (const std::string& n : kDatabase) {
    EXPECT_EQ(readText(set / "iTunes" / n), databaseFileBytes(n, "iTunes:" + n));
    EXPECT_EQ(readText(set / "Lib 1" / n), databaseFileBytes(n, "Lib 1:" + n));
  }
  const DWORD attributes = GetFileAttributesA(sets.string().c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  // The library scan passes over it.
  form1->FindLibs();
  EXPECT_EQ(form1->globals().LibCount, 2);
  EXPECT_EQ(slots()[0], "Lib 1");
  EXPECT_EQ(slots()[1], "Lib 2");
}

// Another program holds one file the switch needs, without sharing it.
struct HeldFile {
  const char* what;
  const char* folder;  // "" for the iTunes folder, else a library
  const char* name;
};

const HeldFile kHeldFiles[] = {
    {"an iTunes file the load replaces", "", "iTunes Library.itl"},
    {"a file of the previous library the save-back replaces", "Lib 1", "iTunes Music Library.xml"},
    {"a file of the selected library the load reads", "Lib 2", "iTunes Library Genius.itdb"},
};

void PrintTo(const HeldFile& h, std::ostream* os) { *os << h.what; }

class WineSwitchHeldFile : public WineSwitch, public ::testing::WithParamInterface<HeldFile> {};

TEST_P(WineSwitchHeldFile, FailsWithNothingChanged) {
  const HeldFile& h = GetParam();
  arrange();
  const auto before = snapshot();
  const int indicatorBefore = form1->Image1->Top();
  const stdfs::path held = (*h.folder ? library(h.folder) : iTunes()) / h.name;

  HANDLE other = holdExclusively(held.string());
  form1->Button2->userClick();
  CloseHandle(other);

  ASSERT_EQ(reporter.messages.size(), 1u) << "the failure is shown once";
  EXPECT_NE(reporter.messages[0].find(h.name), std::string::npos) << reporter.messages[0];
  EXPECT_EQ(stored("Library Name", REG_SZ), bytesOf(std::string("Lib 1\0", 6)));
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(form1->globals().ActiveLib, 0);
  EXPECT_EQ(form1->Image1->Top(), indicatorBefore);

  // Once the other program lets go, the same switch goes through.
  reporter.messages.clear();
  form1->Button2->userClick();
  EXPECT_TRUE(reporter.messages.empty()) << reporter.messages.front();
  EXPECT_EQ(stored("Library Name", REG_SZ), bytesOf(std::string("Lib 2\0", 6)));
  EXPECT_EQ(readText(iTunes() / "iTunes Library.itl"),
            libraryFileBytes("Lib 2:iTunes Library.itl"));
  EXPECT_TRUE(leftovers(snapshot()).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryPass, WineSwitchHeldFile, ::testing::ValuesIn(kHeldFiles), WhatName());

// A switch's temporaries under the real Win32 calls, looked at whenever it renames or flushes a
// folder: its staged copies (".new") and the old contents it moved aside (".old") are hidden
// while they exist; a leading dot hides nothing on Windows. What the switch leaves is not hidden.
class WatchingFileSystem : public Win32FileSystem {
public:
  std::vector<std::string> folders;
  std::map<std::string, bool> seen;  // temporary -> hidden, every one ever seen

  fs::Result renameReplace(const std::string& from, const std::string& to) override {
    look();
    return Win32FileSystem::renameReplace(from, to);
  }
  fs::Result flushFolder(const std::string& folder) override {
    look();
    return Win32FileSystem::flushFolder(folder);
  }

private:
  void look() {
    for (const std::string& folder : folders)
      for (const std::string& name : namesIn(folder))
        if (name.rfind(fs::kTemporaryPrefix, 0) == 0 && name != ".molvane-switch")
          seen[name] = hidden(folder + "\\" + name);
  }
  static bool hidden(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
  }
};

TEST(WineSwitchTemporaries, AreHiddenWhileTheSwitchRuns) {
  TempDir dir;
  writeText(dir.path() / ".probe", "p");
  ASSERT_FALSE(GetFileAttributesA((dir.programPath() + "\\.probe").c_str()) &
               FILE_ATTRIBUTE_HIDDEN)
      << "the Wine prefix hides dot files itself (ShowDotFiles)";
  const std::string music = dir.programPath();
  const std::string iTunes = music + "\\iTunes", libA = music + "\\Molvane\\Lib A",
                    libB = music + "\\Molvane\\Lib B";
  for (const std::string& folder : {iTunes, libA, libB}) {
    std::filesystem::create_directories(folder);
    for (const char* name : {"iTunes Library.itl", "iTunes Music Library.xml"})
      writeText(std::filesystem::path(folder) / name, folder + name);
  }

  WatchingFileSystem files;
  files.folders = {iTunes, libA};
  SwitchRequest request;
  request.musicFolder = music;
  request.previousLibrary = "Lib A";
  request.selectedLibrary = "Lib B";
  request.ticked = {"iTunes Library.itl", "iTunes Music Library.xml"};
  request.saveBack = true;
  request.when = {2026, 12, 12, 15, 4, 5};
  std::string stored;
  ASSERT_EQ(LibrarySwitch(files, [&](const std::string& name) { stored = name; }).run(request),
            LibrarySwitch::Outcome::Done);
  EXPECT_EQ(stored, "Lib B");

  int staged = 0, aside = 0;
  for (const auto& [name, hidden] : files.seen) {
    EXPECT_TRUE(hidden) << name;
    staged += name.ends_with(".new");
    aside += name.ends_with(".old");
  }
  EXPECT_EQ(staged, 4) << "both passes stage both files";
  EXPECT_EQ(aside, 4) << "both passes move both old files aside";
  // What the switch leaves, its set of replaced files included, is shown as any file is.
  const std::string set = music + "\\Molvane\\.replaced\\2026-12-12 15.04.05";
  for (const std::string& folder : {iTunes, libA, set + "\\iTunes", set + "\\Lib A"}) {
    const std::vector<std::string> left = namesIn(folder);
    EXPECT_EQ(left.size(), 2u) << folder;
    for (const std::string& name : left)
      EXPECT_FALSE(GetFileAttributesA((folder + "\\" + name).c_str()) & FILE_ATTRIBUTE_HIDDEN)
          << folder << "\\" << name;
  }
}

}  // namespace
