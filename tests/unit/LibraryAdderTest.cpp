/*
 * Tests adding a library through the dialog. Each test builds a home in which "Rock" is the active
 * library and the iTunes folder holds files. It then drives the real controls: Button1 opens the
 * dialog, the name is typed into Edit1, and Enter confirms. Results are checked on disk, in the
 * library slots, in the registry and in the reporter's messages. Failures are injected with
 * `h.files.failOn`, keyed by an operation and a path under the staging folder, to show that a
 * failed add leaves no slot and no folder and that the dialog keeps the typed name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DatabaseFiles.h"
#include "LibraryAdder.h"
#include "LibraryFiles.h"
#include "Locations.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "NewLibName.h"

namespace {

// Where a library's files are copied before its folder takes its name.
const std::string kStaging = "\\" + LibraryAdder::stagingFolderName();

// The library "Rock" is active and selected; its folder lists the four database files (locked),
// "cover.jpg", "notes.txt" (gone from the iTunes folder) and "Extras.d" (a folder in the iTunes
// folder). The iTunes folder holds its own versions of the rest.
struct AddingALibrary : ::testing::Test {
  MolvaneHome h;
  // A copy of `LibraryFiles`, so its size stands for the count of database files in every expected
  // count below.
  std::vector<std::string> databaseFiles{LibraryFiles.begin(), LibraryFiles.end()};

  // Everything is written before `h.start()`, so the file list and settings read at start-up
  // already see it. `rockHasFiles` false leaves Rock's list empty.
  void arrange(bool copyContent, bool rockHasFiles = true) {
    std::vector<std::string> rock;
    if (rockHasFiles) {
      rock = databaseFiles;
      rock.insert(rock.end(), {"cover.jpg", "notes.txt", "Extras.d"});
    }
    h.library("Rock", rock);
    for (const std::string& name : databaseFiles)
      writeText(h.iTunes / name, databaseFileBytes(name, "iTunes " + name));
    // No "notes.txt" is written here, so it is missing, and "Extras.d" is made as a folder. Both
    // are listed but are not regular files.
    writeText(h.iTunes / "cover.jpg", "iTunes cover.jpg");
    std::filesystem::create_directory(h.iTunes / "Extras.d");
    // The third argument is the copy-content choice the tests vary.
    h.settings("Rock", false, copyContent);
    h.start();
  }

  TForm1& main() { return h.form1(); }
  TForm2& dialog() { return h.form2(); }
  Globals& g() { return h.form1().globals(); }
  // The folder a library named "New" is expected to get under the libraries root.
  std::filesystem::path added() { return h.librariesRoot / "New"; }

  void add(const std::string& name) {
    main().Button1->userClick();
    dialog().Edit1->userSetText(name);
    dialog().Edit1->userKeyDown(VK_RETURN, 0);
  }

  // The file list as text: name, tick, lock.
  std::vector<std::string> fileList() {
    std::vector<std::string> out;
    for (const auto& item : main().CheckListBox1->Items())
      out.push_back(item.text + (item.checked ? " ticked" : "") + (item.enabled ? "" : " locked"));
    return out;
  }
  std::string text(const std::filesystem::path& file) { return readText(file); }
  std::string onlyMessage() {
    // The count is checked, but a message is still returned when there are several. An empty
    // string is returned when there are none, so a later `find` fails the test instead of
    // crashing.
    EXPECT_EQ(h.reporter.messages.size(), 1u);
    return h.reporter.messages.empty() ? std::string() : h.reporter.messages.back();
  }
  void expectAddedEmpty() {
    EXPECT_TRUE(h.reporter.messages.empty());
    EXPECT_TRUE(std::filesystem::is_directory(added()));
    EXPECT_TRUE(MolvaneHome::namesIn(added()).empty());
    EXPECT_TRUE(h.files.callsOf("copyToNew").empty());
    EXPECT_EQ(g().LibCount, 2);
    EXPECT_EQ(main().LibGroup->Item(1), "New");
  }
  // Whatever failed, nothing of the library may be left.
  void expectNothingAdded() {
    // Slot 1 is still "<empty>" and the dialog still shows "New", so the user can press Enter
    // again.
    EXPECT_EQ(g().LibCount, 1);
    EXPECT_EQ(main().LibGroup->Item(1), "<empty>");
    EXPECT_FALSE(std::filesystem::exists(added()));
    EXPECT_TRUE(dialog().Showing());
    EXPECT_EQ(dialog().Edit1->Text(), "New");
  }
};

}  // namespace

TEST_F(AddingALibrary, WithoutCopyContentTheFolderIsMadeEmpty) {
  arrange(false);
  // Four database files plus "cover.jpg", "notes.txt" and "Extras.d" make 7.
  ASSERT_EQ(main().CheckListBox1->Count(), 7);
  add("New");
  expectAddedEmpty();
}

TEST_F(AddingALibrary, WithCopyContentAndAnEmptyListNothingIsCopied) {
  arrange(true, false);
  ASSERT_EQ(main().CheckListBox1->Count(), 0);
  add("New");
  expectAddedEmpty();
}

TEST_F(AddingALibrary, WithCopyContentEveryListedFileComesFromTheITunesFolder) {
  arrange(true);
  // Ticks the last item, so the copy can be shown to ignore ticks.
  main().CheckListBox1->userToggle(main().CheckListBox1->Count() - 1);  // the user ticks one
  const auto listBefore = fileList();
  // Snapshots the settings key and the write count, so the add can be shown to write nothing to
  // the registry.
  const auto settingsBefore = h.registry.values(reg::kLocalMachine, Locations::kSettingsKey);
  const int writesBefore = h.registry.writes;

  add("New");

  EXPECT_TRUE(h.reporter.messages.empty());
  // Ticked or not, locked or not; "notes.txt" (missing) and "Extras.d" (a folder) are skipped.
  std::vector<std::string> expected = databaseFiles;
  expected.push_back("cover.jpg");
  // The names are sorted because `namesIn` is compared as a sorted list here.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(MolvaneHome::namesIn(added()), expected);
  for (const std::string& name : expected)
    EXPECT_EQ(text(added() / name), databaseFileBytes(name, "iTunes " + name));

  // Only the new slot changed.
  EXPECT_EQ(g().LibCount, 2);
  EXPECT_EQ(main().LibGroup->Item(1), "New");
  EXPECT_EQ(main().LibGroup->ItemIndex(), 0);
  EXPECT_EQ(g().ActiveLib, 0);
  EXPECT_EQ(fileList(), listBefore);
  EXPECT_EQ(h.registry.writes, writesBefore);
  EXPECT_EQ(h.registry.values(reg::kLocalMachine, Locations::kSettingsKey), settingsBefore);
  EXPECT_FALSE(dialog().Showing());
  // On success the dialog closes and its text is cleared.
  EXPECT_EQ(dialog().Edit1->Text(), "");
}

TEST_F(AddingALibrary, CopyContentCountsAsItStandsWhenEnterIsPressed) {
  arrange(false);
  main().Button1->userClick();
  dialog().Edit1->userSetText("New");
  // The setting is ticked after the dialog opened, yet 4 + 1 = 5 files are copied. The setting is
  // therefore read when Enter is pressed.
  main().CheckBox2->userClick();  // the main window stays usable while the dialog is open
  ASSERT_TRUE(main().CheckBox2->Checked());
  dialog().Edit1->userKeyDown(VK_RETURN, 0);
  EXPECT_EQ(MolvaneHome::namesIn(added()).size(), databaseFiles.size() + 1);
}

TEST_F(AddingALibrary, TheNewLibraryCanBePickedAndMadeActiveAtOnce) {
  arrange(true);
  add("New");
  ASSERT_EQ(g().LibCount, 2);

  main().LibGroup->userSelect(1);
  EXPECT_EQ(main().LibGroup->ItemIndex(), 1);
  std::vector<std::string> listed;
  for (const auto& item : main().CheckListBox1->Items()) listed.push_back(item.text);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, MolvaneHome::namesIn(added()));
  for (const auto& item : main().CheckListBox1->Items())
    EXPECT_EQ(item.enabled, !isLibraryFile(item.text)) << item.text;

  // Gives "New" a library file of its own, so after Button2 the iTunes folder can be checked to
  // hold New's file.
  writeText(added() / "iTunes Library.itl", libraryFileBytes("New\'s own library"));
  main().Button2->userClick();
  EXPECT_TRUE(h.reporter.messages.empty());
  EXPECT_EQ(g().ActiveLib, 1);
  const auto& settings = h.registry.values(reg::kLocalMachine, Locations::kSettingsKey);
  const std::string stored(settings.at("Library Name").data.begin(),
                           settings.at("Library Name").data.end());
  // The stored value is 4 bytes: "New" and its terminating NUL.
  EXPECT_EQ(stored, std::string("New", 4));
  EXPECT_EQ(text(h.iTunes / "iTunes Library.itl"), libraryFileBytes("New\'s own library"));
}

TEST_F(AddingALibrary, AFailedCopyRemovesEverythingMadeAndSaysWhy) {
  arrange(true);
  // Fail the last file copied, so that the others were copied first and must be removed.
  std::string last;
  // The last listed item that is a regular file in the iTunes folder. "notes.txt" and "Extras.d"
  // are not, so it is the last file copied.
  for (const auto& item : main().CheckListBox1->Items())
    if (std::filesystem::is_regular_file(h.iTunes / item.text)) last = item.text;
  // A fault is keyed by the staging path followed by the file's name.
  h.files.failOn("copyToNew", kStaging + "\\" + last, fs::Error::NoSpace, "No space left on device");

  add("New");

  const std::string shown = onlyMessage();
  EXPECT_NE(shown.find("\"" + last + "\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("No space left on device"), std::string::npos) << shown;
  expectNothingAdded();
  // Expects 4 + 1 = 5 removals, as many as the files the add sets out to copy.
  EXPECT_EQ(h.files.callsOf("removeFile").size(), databaseFiles.size() + 1);

  // The text stayed, so once the cause is gone Enter adds the library.
  h.files.faults.clear();
  // After retrying with the faults cleared, the count stays at one message: the retry adds none.
  dialog().Edit1->userKeyDown(VK_RETURN, 0);
  EXPECT_EQ(h.reporter.messages.size(), 1u);
  EXPECT_EQ(g().LibCount, 2);
  EXPECT_EQ(MolvaneHome::namesIn(added()).size(), databaseFiles.size() + 1);
}

TEST_F(AddingALibrary, NotFoundForASourceThatIsThereIsAFailureNotASkip) {
  arrange(true);
  // Unlike the missing "notes.txt", a source that exists but reports NotFound fails the whole add.
  h.files.failOn("copyToNew", kStaging + "\\cover.jpg", fs::Error::NotFound, "");
  add("New");
  EXPECT_NE(onlyMessage().find("\"cover.jpg\""), std::string::npos);
  expectNothingAdded();
}

TEST_F(AddingALibrary, AFolderThatCannotBeMadeIsReportedAndNothingCopied) {
  arrange(true);
  // Making the staging folder fails, yet the message names the library's final folder.
  h.files.failOn("createDirectory", kStaging, fs::Error::AccessDenied, "Permission denied");
  add("New");
  const std::string shown = onlyMessage();
  EXPECT_NE(shown.find("The library's folder \"" + toShownPath(added()) +
                       "\" could not be made: Permission denied"),
            std::string::npos)
      << shown;
  EXPECT_TRUE(h.files.callsOf("copyToNew").empty());
  expectNothingAdded();
}

TEST_F(AddingALibrary, AMissingLibrariesRootIsReported) {
  arrange(false);
  std::filesystem::remove_all(h.librariesRoot);
  add("New");
  const std::string shown = onlyMessage();
  EXPECT_NE(shown.find("could not be made: "), std::string::npos) << shown;
  expectNothingAdded();
  EXPECT_FALSE(std::filesystem::exists(h.librariesRoot));
}

TEST_F(AddingALibrary, WhatCouldNotBeRemovedIsToldToo) {
  arrange(true);
  h.files.failOn("copyToNew", kStaging + "\\cover.jpg", fs::Error::AccessDenied, "Permission denied");
  // The message then tells both faults, and the staging folder's path shows that it sits in the
  // libraries root.
  h.files.failOn("removeDirectory", kStaging, fs::Error::Other, "Device or resource busy");
  add("New");
  const std::string shown = onlyMessage();
  EXPECT_NE(shown.find("\"cover.jpg\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("The folder \"" +
                       toShownPath(h.librariesRoot / LibraryAdder::stagingFolderName()) +
                       "\" could not be removed again: Device or resource busy"),
            std::string::npos)
      << shown;
  // Only the slot and the dialog are checked, because the staging folder could not be removed.
  EXPECT_EQ(g().LibCount, 1);
  EXPECT_EQ(main().LibGroup->Item(1), "<empty>");
  EXPECT_TRUE(dialog().Showing());
}
