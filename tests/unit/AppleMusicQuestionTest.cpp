// Before each switch the user's package data folders are looked at: once the Apple Music app is
// set up, the music the user sees is no longer iTunes', and a switch is made only when the user
// says Yes.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "DatabaseFiles.h"
#include "ITunesPrefsFixture.h"
#include "LibraryFiles.h"
#include "Locations.h"
#include "Main.h"
#include "MolvaneHome.h"

namespace stdfs = std::filesystem;

namespace {

// The exact wording the tests expect; questions are compared as whole vectors, so any change to
// the program's text must be copied here word for word.
const std::string kQuestion =
    "The Apple Music app is set up for you. Once it is, your music is in Apple Music and iTunes "
    "shows only podcasts and audiobooks, so switching iTunes' library may not change the music "
    "you see. Switch anyway?";

// "Lib 1" is active, "Lib 2" is selected; every file's text names its folder. The user's package
// data folder is one of the test's own.
struct AppleMusicQuestion : ::testing::Test {
  MolvaneHome h;
  // Nothing creates this folder until package() or a test does, so a start with it missing must
  // work; IsLookedForBeforeEachSwitch starts that way and switches without a question.
  stdfs::path packages = h.temp.path() / "AppData" / "Local" / "Packages";
  std::vector<std::string> database{LibraryFiles.begin(), LibraryFiles.end()};

  // Each database file is written three times, with text naming where it was written ("iTunes …",
  // "Lib 1 …", "Lib 2 …"), so switched() can tell from the contents alone which library's file
  // ended up in the iTunes folder.
  AppleMusicQuestion() {
    for (const std::string& f : database) {
      writeText(h.iTunes / f, databaseFileBytes(f, "iTunes " + f));
      h.library("Lib 1");
      writeText(h.librariesRoot / "Lib 1" / f, databaseFileBytes(f, "Lib 1 " + f));
      h.library("Lib 2");
      writeText(h.librariesRoot / "Lib 2" / f, databaseFileBytes(f, "Lib 2 " + f));
    }
    h.settings("Lib 1", true, false);
    // Only the test's own folder is searched, so the user's real package folders cannot change the
    // outcome; a test that needs more folders replaces this list before start().
    h.appPackageFolders = {toProgramPath(packages)};
  }
  void package(const std::string& name) { stdfs::create_directories(packages / name); }
  // Selecting "Lib 2" only chooses it; the switch, and any question it asks, happens at click(),
  // so tests set up folders and answers before clicking.
  void start() {
    h.start();
    h.form1().LibGroup->userSelect(h.slotOf("Lib 2"));
  }
  // The question, if one is asked, is answered with whatever h.reporter.answer holds at the moment
  // of the click.
  void click() { h.form1().Button2->userClick(); }
  // Both the stored name and the library file in the iTunes folder must show "Lib 2"; checking
  // both catches a switch that records the name without moving the files, and one that moves the
  // files without recording the name.
  bool switched() {
    return h.storedText("Library Name") == "Lib 2" &&
           readText(h.iTunes / "iTunes Library.itl") ==
               libraryFileBytes("Lib 2 iTunes Library.itl");
  }
  // A list of every path under the temp folder, taken before and after a click, proves that a
  // declined switch wrote nothing to disk.
  std::vector<std::string> everything() { return folderContents(h.temp.path()); }
};

struct PackagesCase {
  const char* what;
  std::vector<std::string> folders;  // made in the package data folder
  std::vector<std::string> files;    // files there, not folders
  // Whether the question is expected; every case answers Yes, so the switch must happen whether or
  // not it was asked.
  bool asks;
};
void PrintTo(const PackagesCase& c, std::ostream* os) { *os << c.what; }

struct AppleMusicPackages : AppleMusicQuestion, ::testing::WithParamInterface<PackagesCase> {};

TEST_P(AppleMusicPackages, AskOnlyForTheAppleMusicApp) {
  const PackagesCase& c = GetParam();
  stdfs::create_directories(packages);
  for (const std::string& name : c.folders) package(name);
  // Plain files carrying the app's name must not count; only folders do.
  for (const std::string& name : c.files) writeText(packages / name, "not a package's folder");
  h.reporter.answer = true;
  start();
  click();
  EXPECT_EQ(h.reporter.questions,
            c.asks ? std::vector<std::string>{kQuestion} : std::vector<std::string>{});
  EXPECT_TRUE(h.reporter.messages.empty());
  EXPECT_TRUE(switched());
}

// Taken together, the cases ask only for a folder whose name starts with the app's package prefix,
// compared without regard to case. The prefix alone is enough, a name that merely contains it is
// not, and one matching folder among others is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppleMusicPackages,
    ::testing::Values(
        PackagesCase{"no app at all", {}, {}, false},
        PackagesCase{
            "other apps",
            {"Microsoft.WindowsCalculator_8wekyb3d8bbwe", "SpotifyAB.SpotifyMusic_zpdnekdrzrea0"},
            {},
            false},
        // The same maker's other apps leave the music in iTunes.
        PackagesCase{"iTunes from the Store", {"AppleInc.iTunes_nzyj5cx40ttqa"}, {}, false},
        PackagesCase{"the TV and Devices apps",
                     {"AppleInc.AppleTV_nzyj5cx40ttqa", "AppleInc.AppleDevices_nzyj5cx40ttqa"},
                     {},
                     false},
        PackagesCase{
            "a file of the apps name", {}, {"AppleInc.AppleMusicWin_nzyj5cx40ttqa"}, false},
        PackagesCase{"a name with the apps name inside it",
                     {"Copy of AppleInc.AppleMusicWin_nzyj5cx40ttqa"},
                     {},
                     false},
        PackagesCase{"the Apple Music app",
                     {"AppleInc.iTunes_nzyj5cx40ttqa", "AppleInc.AppleMusicWin_nzyj5cx40ttqa"},
                     {},
                     true},
        PackagesCase{"the Apple Music app in other capitals",
                     {"appleinc.applemusicwin_nzyj5cx40ttqa"},
                     {},
                     true},
        PackagesCase{"the bare prefix", {"AppleInc.AppleMusic"}, {}, true}),
    WhatName());

TEST_F(AppleMusicQuestion, NoChangesNothingAndYesSwitches) {
  package("AppleInc.AppleMusicWin_nzyj5cx40ttqa");
  start();
  // The snapshot is taken after start() and before the click, so only what the declined switch
  // does is compared.
  const std::vector<std::string> before = everything();
  const int writes = h.registry.writes;
  h.reporter.answer = false;
  click();
  EXPECT_EQ(h.reporter.questions, std::vector<std::string>{kQuestion});
  EXPECT_TRUE(h.reporter.messages.empty());
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(h.registry.writes, writes);
  // Both the active slot and the indicator image stay on "Lib 1", so a No leaves the window as it
  // was as well as the disk.
  EXPECT_EQ(h.form1().globals().ActiveLib, h.slotOf("Lib 1"));
  EXPECT_EQ(h.form1().Image1->Top(), LibraryLists::indicatorTop(h.slotOf("Lib 1")));

  h.reporter.answer = true;
  click();
  // The earlier No is not remembered: the second click asks again, making two questions in all.
  EXPECT_EQ(h.reporter.questions.size(), 2u);
  EXPECT_TRUE(h.reporter.messages.empty());
  EXPECT_TRUE(switched());
  EXPECT_EQ(h.form1().globals().ActiveLib, h.slotOf("Lib 2"));
}

// The app may be set up while Molvane runs.
TEST_F(AppleMusicQuestion, IsLookedForBeforeEachSwitch) {
  start();
  click();
  ASSERT_TRUE(switched());
  EXPECT_TRUE(h.reporter.questions.empty());

  package("AppleInc.AppleMusicWin_nzyj5cx40ttqa");
  // The app's folder appears while the program runs; switching back to "Lib 1" must find it at
  // this click, and the unchanged snapshot shows that this switch did not go ahead.
  h.form1().LibGroup->userSelect(h.slotOf("Lib 1"));
  const std::vector<std::string> before = everything();
  click();
  EXPECT_EQ(h.reporter.questions, std::vector<std::string>{kQuestion});
  EXPECT_EQ(everything(), before);
}

// Any of the folders handed in may hold it.
TEST_F(AppleMusicQuestion, AnyOfThePackageFoldersMayHoldIt) {
  const stdfs::path other = h.temp.path() / "Other Packages";
  stdfs::create_directories(other / "AppleInc.AppleMusicWin_nzyj5cx40ttqa");
  stdfs::create_directories(packages);
  // The folder that holds the app is listed second, behind an empty folder, so the search must go
  // on past a folder without it; with no answer set, the switch does not happen.
  h.appPackageFolders = {toProgramPath(packages), toProgramPath(other)};
  start();
  click();
  EXPECT_EQ(h.reporter.questions, std::vector<std::string>{kQuestion});
  EXPECT_FALSE(switched());
}

// Where the user has said No to one question, the other is not asked; Yes to both switches.
TEST_F(AppleMusicQuestion, ComesBeforeTheITunesPreferencesQuestion) {
  package("AppleInc.AppleMusicWin_nzyj5cx40ttqa");
  const stdfs::path prefs = h.temp.path() / "Roaming" / "iTunesPrefs.xml";
  stdfs::create_directories(prefs.parent_path());
  writeText(prefs,
            iTunesPrefsNaming(toProgramPath(h.temp.path() / "Elsewhere") + "\\iTunes Library.xml"));
  h.iTunesPreferences = {{toProgramPath(prefs), ""}};
  start();
  click();
  ASSERT_EQ(h.reporter.questions.size(), 1u);
  EXPECT_EQ(h.reporter.questions[0], kQuestion);
  EXPECT_FALSE(switched());

  h.reporter.answer = true;
  click();
  // With Yes, the app question is asked again and then the preferences question; its text is
  // checked only by its start, using rfind(…, 0).
  ASSERT_EQ(h.reporter.questions.size(), 3u);
  EXPECT_EQ(h.reporter.questions[1], kQuestion);
  EXPECT_EQ(h.reporter.questions[2].rfind("iTunes is set to open the library in", 0), 0u);
  EXPECT_TRUE(switched());
}

// A switch that would be refused anyway asks nothing first.
TEST_F(AppleMusicQuestion, ARefusedSwitchAsksNothing) {
  package("AppleInc.AppleMusicWin_nzyj5cx40ttqa");
  // The stored settings name a library that has no folder, so the switch is refused with a single
  // message before the package folders are looked at.
  h.settings("Gone", true, false);
  start();
  click();
  EXPECT_TRUE(h.reporter.questions.empty());
  EXPECT_EQ(h.reporter.messages.size(), 1u);
}

}  // namespace
