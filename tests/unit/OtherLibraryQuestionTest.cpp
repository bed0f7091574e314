// Before each switch, iTunes' own choice of library is read from its preferences: a switch that
// iTunes would not see is made only when the user says Yes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DatabaseFiles.h"
#include "ITunesPrefsFixture.h"
#include "LibraryFiles.h"
#include "Locations.h"
#include "Main.h"
#include "MolvaneHome.h"

namespace stdfs = std::filesystem;

namespace {

// "Lib 1" is active, "Lib 2" is selected; every file's text names its folder. iTunes keeps its
// preferences in a file of the test's own.
struct OtherLibraryQuestion : ::testing::Test {
  MolvaneHome h;
  stdfs::path prefs = h.temp.path() / "AppData" / "Apple Computer" / "iTunes" / "iTunesPrefs.xml";
  std::vector<std::string> database{LibraryFiles.begin(), LibraryFiles.end()};

  OtherLibraryQuestion() {
    stdfs::create_directories(prefs.parent_path());
    for (const std::string& f : database) {
      writeText(h.iTunes / f, databaseFileBytes(f, "iTunes " + f));
      h.library("Lib 1");
      writeText(h.librariesRoot / "Lib 1" / f, databaseFileBytes(f, "Lib 1 " + f));
      h.library("Lib 2");
      writeText(h.librariesRoot / "Lib 2" / f, databaseFileBytes(f, "Lib 2 " + f));
    }
    h.settings("Lib 1", true, false);
    h.iTunesPreferences = {{toProgramPath(prefs), ""}};
  }
  void start() {
    h.start();
    h.form1().LibGroup->userSelect(h.slotOf("Lib 2"));
  }
  void click() { h.form1().Button2->userClick(); }
  std::string iTunesFolder() const { return toProgramPath(h.iTunes); }
  // As a message names it: as the system writes paths.
  std::string shownITunesFolder() { return h.files.shownPath(iTunesFolder()); }
  static std::string question(const std::string& opened, const std::string& iTunes) {
    return "iTunes is set to open the library in \"" + opened + "\", not the one in \"" + iTunes +
           "\" that Molvane switches. iTunes will not see this switch until you start it with "
           "the Shift key held down and choose the library in \"" +
           iTunes + "\". The library in \"" + opened +
           "\" can be brought into Molvane with \"Add library from folder...\" in the library "
           "list's menu. Switch anyway?";
  }
  bool switched() { return h.storedText("Library Name") == "Lib 2"; }
  std::vector<std::string> everything() { return folderContents(h.temp.path()); }
};

TEST_F(OtherLibraryQuestion, AnotherLibraryFolderIsAskedAboutAndNoChangesNothing) {
  const std::string other = toProgramPath(h.temp.path() / "Elsewhere" / "iTunes");
  writeText(prefs, iTunesPrefsNaming(other + "\\iTunes Music Library.xml"));
  start();
  const std::vector<std::string> before = everything();
  const int writes = h.registry.writes;
  h.reporter.answer = false;
  click();
  EXPECT_EQ(h.reporter.questions, std::vector<std::string>{question(other, shownITunesFolder())});
  EXPECT_TRUE(h.reporter.messages.empty());
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(h.registry.writes, writes);
  EXPECT_EQ(h.form1().globals().ActiveLib, h.slotOf("Lib 1"));
  EXPECT_EQ(h.form1().Image1->Top(), 48 + 24 * h.slotOf("Lib 1"));

  // Yes switches.
  h.reporter.answer = true;
  click();
  EXPECT_EQ(h.reporter.questions.size(), 2u);
  EXPECT_TRUE(switched());
  EXPECT_EQ(readText(h.iTunes / "iTunes Library.itl"),
            libraryFileBytes("Lib 2 iTunes Library.itl"));
}

// A library that holds no iTunes library yet is asked about after the preferences: No to the
// first question asks nothing more and changes nothing; Yes to both makes the switch.
TEST_F(OtherLibraryQuestion, AnEmptyLibraryIsAskedAboutAfterThePreferences) {
  const std::string other = toProgramPath(h.temp.path() / "Elsewhere" / "iTunes");
  writeText(prefs, iTunesPrefsNaming(other + "\\iTunes Music Library.xml"));
  h.library("Lib 3");
  h.start();
  h.form1().LibGroup->userSelect(h.slotOf("Lib 3"));
  const std::vector<std::string> before = everything();
  h.reporter.answer = false;
  click();
  EXPECT_EQ(h.reporter.questions, std::vector<std::string>{question(other, shownITunesFolder())});
  EXPECT_EQ(everything(), before);

  h.reporter.answer = true;
  click();
  ASSERT_EQ(h.reporter.questions.size(), 3u);
  EXPECT_EQ(h.reporter.questions[1], question(other, shownITunesFolder()));
  EXPECT_EQ(h.reporter.questions[2].rfind("\"Lib 3\" holds no iTunes library yet.", 0), 0u)
      << h.reporter.questions[2];
  EXPECT_EQ(h.storedText("Library Name"), "Lib 3");
  EXPECT_FALSE(stdfs::exists(h.iTunes / "iTunes Library.itl"));
}

// The iTunes folder itself, however iTunes spells it, asks nothing.
TEST_F(OtherLibraryQuestion, TheITunesFolderAsksNothing) {
  std::string upper = iTunesFolder();
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::string slashes = iTunesFolder();
  for (char& c : slashes)
    if (c == '\\') c = '/';
  start();
  // Each switch makes "Lib 2" active again; the name is set back before it, to see it stored.
  for (const std::string& xml :
       {iTunesFolder() + "\\iTunes Music Library.xml", iTunesFolder() + "\\iTunes Library.xml",
        upper + "\\ITUNES MUSIC LIBRARY.XML", slashes + "/iTunes Music Library.xml",
        iTunesFolder() + "\\\\iTunes Music Library.xml"}) {
    writeText(prefs, iTunesPrefsNaming(xml));
    h.registry.setString(reg::kLocalMachine, Locations::kSettingsKey, "Library Name", "Lib 1");
    click();
    EXPECT_TRUE(h.reporter.questions.empty()) << xml;
    EXPECT_TRUE(switched()) << xml;
  }
}

TEST_F(OtherLibraryQuestion, PreferencesThatNameNoLibraryAskNothing) {
  start();
  for (const std::string& text :
       {std::string("bplist00\x01\x02", 10), std::string("<plist><dict>"),
        iTunesPrefsNaming(u""), std::string(ITunesPreferences::kMaxFileSize + 1, ' ')}) {
    writeText(prefs, text);
    h.registry.setString(reg::kLocalMachine, Locations::kSettingsKey, "Library Name", "Lib 1");
    click();
    EXPECT_TRUE(h.reporter.questions.empty());
    EXPECT_TRUE(h.reporter.messages.empty());
    EXPECT_TRUE(switched());
  }
}

TEST_F(OtherLibraryQuestion, ThePreferencesAreReadBeforeEachSwitch) {
  start();
  click();
  ASSERT_TRUE(switched());
  EXPECT_TRUE(h.reporter.questions.empty());

  // iTunes was started with Shift held down since.
  const std::string other = toProgramPath(h.temp.path() / "Other Library");
  writeText(prefs, iTunesPrefsNaming(other + "\\iTunes Library.xml"));
  h.form1().LibGroup->userSelect(h.slotOf("Lib 1"));
  const std::vector<std::string> before = everything();
  click();
  EXPECT_EQ(h.reporter.questions, std::vector<std::string>{question(other, shownITunesFolder())});
  EXPECT_EQ(everything(), before);
}

TEST_F(OtherLibraryQuestion, ANonAsciiFolderIsNamedInTheProgramsText) {
  const std::u16string other = u"D:\\M\u00fcsica de Jos\u00e9";
  writeText(prefs, iTunesPrefsNaming(other + u"\\iTunes Library.xml"));
  start();
  click();
  EXPECT_EQ(h.reporter.questions,
            std::vector<std::string>{question(h.files.nameFromUtf16(other), shownITunesFolder())});
  EXPECT_FALSE(switched());
}

#if !defined(_WIN32)
// A link to the iTunes folder is the iTunes folder.
TEST_F(OtherLibraryQuestion, ALinkToTheITunesFolderAsksNothing) {
  stdfs::create_directory_symlink(h.music, h.temp.path() / "Linked Music");
  writeText(prefs, iTunesPrefsNaming(toProgramPath(h.temp.path() / "Linked Music" / "iTunes") +
                                     "\\iTunes Music Library.xml"));
  start();
  click();
  EXPECT_TRUE(h.reporter.questions.empty());
  EXPECT_TRUE(switched());
}

// iTunes run under Wine names its library by a Windows path, which the prefix's drive links
// lead to; Wine links the prefix user's Music folder to the user's own.
struct WineITunes : OtherLibraryQuestion {
  stdfs::path prefix = h.temp.path() / "wine";
  WineITunes() {
    stdfs::create_directories(prefix / "dosdevices");
    stdfs::create_directories(prefix / "drive_c" / "users" / "ann");
    stdfs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    stdfs::create_directory_symlink(h.music, prefix / "drive_c" / "users" / "ann" / "Music");
    h.iTunesPreferences = {{toProgramPath(prefs), toProgramPath(prefix / "dosdevices")}};
  }
};

// However iTunes spells it: Wine finds a Windows path's names without regard to case.
TEST_F(WineITunes, TheLinkedMusicFolderAsksNothing) {
  start();
  for (const char* xml : {"C:\\users\\ann\\Music\\iTunes\\iTunes Library.xml",
                          "C:\\Users\\ANN\\music\\ITUNES\\iTunes Library.xml",
                          "c:/users/ann/Music/iTunes/iTunes Music Library.xml",
                          "C:\\users\\ann\\Music\\iTunes\\\\iTunes Library.xml"}) {
    writeText(prefs, iTunesPrefsNaming(xml));
    h.registry.setString(reg::kLocalMachine, Locations::kSettingsKey, "Library Name", "Lib 1");
    click();
    EXPECT_TRUE(h.reporter.questions.empty()) << xml;
    EXPECT_TRUE(switched()) << xml;
  }
}

// A folder beside it whose name differs in more than case is another folder.
TEST_F(WineITunes, ANameThatDiffersInMoreThanCaseIsAskedAbout) {
  stdfs::create_directories(h.music / "iTunes2");
  writeText(prefs, iTunesPrefsNaming("C:\\Users\\ann\\MUSIC\\iTunes2\\iTunes Library.xml"));
  start();
  click();
  EXPECT_EQ(h.reporter.questions, std::vector<std::string>{question(
                                      "C:\\Users\\ann\\MUSIC\\iTunes2", shownITunesFolder())});
  EXPECT_FALSE(switched());
}

TEST_F(WineITunes, AnotherFolderIsNamedAsITunesNamesIt) {
  writeText(prefs, iTunesPrefsNaming("C:\\users\\ann\\Music\\Old Library\\iTunes Library.xml"));
  start();
  click();
  EXPECT_EQ(h.reporter.questions, std::vector<std::string>{question(
                                      "C:\\users\\ann\\Music\\Old Library", shownITunesFolder())});
  EXPECT_FALSE(switched());
}
#endif

}  // namespace
