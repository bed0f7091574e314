// Each user's record of the library their iTunes folder holds: what it reads back, what start-up
// takes from it in place of "Library Name", which every user of the machine shares, and every
// change of the active library writing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ActiveLibraryRecord.h"
#include "CaseNames.h"
#include "DatabaseFiles.h"
#include "LibraryFiles.h"
#include "LibrarySwitch.h"
#include "Locations.h"
#include "Main.h"
#include "MakeLibActive.h"
#include "MolvaneHome.h"
#include "StepFaultFileSystem.h"

namespace stdfs = std::filesystem;

namespace {

std::string record(const std::string& escapedName) {
  return "Molvane active library 1\nlibrary " + escapedName + "\nend\n";
}

// ---- The record's text ----

TEST(ActiveLibraryRecordText, EveryNameALibraryCanHaveComesBackAsItWas) {
  for (const std::string& name :
       {std::string("Lib 1"), std::string("100% Jazz"), std::string("%25"), std::string("a.b"),
        std::string("M\xC3\xBCsica"), std::string("Caf\xE9"), std::string("tab\there"),
        std::string("x\x7F"), std::string("Lib.12"), std::string(255, 'n')}) {
    const std::string text = ActiveLibraryRecord::encode(name);
    EXPECT_EQ(text.find('\t'), std::string::npos) << name;
    EXPECT_EQ(ActiveLibraryRecord::decode(text), std::optional<std::string>(name)) << text;
  }
  EXPECT_EQ(ActiveLibraryRecord::encode("100% Jazz"), record("100%25 Jazz"));
}

struct RefusedText {
  const char* what;
  std::string text;
};
void PrintTo(const RefusedText& c, std::ostream* os) { *os << c.what; }

class ActiveLibraryRecordRefuses : public ::testing::TestWithParam<RefusedText> {};

// Anything but what encode writes is no record: nothing in it is believed.
TEST_P(ActiveLibraryRecordRefuses, AText) {
  EXPECT_EQ(ActiveLibraryRecord::decode(GetParam().text), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ActiveLibraryRecordRefuses,
    ::testing::Values(
        RefusedText{"empty", ""}, RefusedText{"header only", "Molvane active library 1\n"},
        RefusedText{"cut before the end", "Molvane active library 1\nlibrary Lib 1\n"},
        RefusedText{"cut in the end line", "Molvane active library 1\nlibrary Lib 1\nen"},
        RefusedText{"no last line break", "Molvane active library 1\nlibrary Lib 1\nend"},
        RefusedText{"another version", "Molvane active library 2\nlibrary Lib 1\nend\n"},
        RefusedText{"another header", "Molvane switch journal 1\nlibrary Lib 1\nend\n"},
        RefusedText{"windows line breaks", "Molvane active library 1\r\nlibrary Lib 1\r\nend\r\n"},
        RefusedText{"two names", "Molvane active library 1\nlibrary Lib 1\nlibrary Lib 2\nend\n"},
        RefusedText{"a line after the end", record("Lib 1") + "more\n"},
        RefusedText{"no name", record("")}, RefusedText{"a name of blanks", record("   ")},
        RefusedText{"a bare percent sign", record("100% Jazz")},
        RefusedText{"a cut escape", record("Jazz%2")},
        RefusedText{"a lower-case escape", record("a%0a")},
        RefusedText{"an escape of a plain character", record("%41")},
        RefusedText{"an unescaped tab", record("a\tb")},
        RefusedText{"a zero byte", record(std::string("a\0b", 3))},
        RefusedText{"a hidden folder's name", record(".replaced")},
        RefusedText{"a name the scan does not list", record("Songs.mp3")},
        RefusedText{"the parent folder", record("..")}, RefusedText{"a path", record("..\\Other")},
        RefusedText{"a path with slashes", record("a/b")}),
    WhatName());

// ---- Start-up: which library is active ----

// Libraries "Lib 1" and "Lib 2"; each file's text names the library it belongs to, the iTunes
// folder's too.
struct RecordHome {
  MolvaneHome h;
  std::vector<std::string> database{LibraryFiles.begin(), LibraryFiles.end()};

  RecordHome() {
    for (const char* library : {"Lib 1", "Lib 2"}) {
      h.library(library);
      for (const std::string& f : database)
        writeText(h.librariesRoot / library / f,
                  databaseFileBytes(f, std::string(library) + " " + f));
    }
  }
  void iTunesHolds(const std::string& library) {
    for (const std::string& f : database)
      writeText(h.iTunes / f, databaseFileBytes(f, library + " " + f));
  }
  stdfs::path recordFile() const { return h.librariesRoot / ActiveLibraryRecord::kFileName; }
  Globals& g() { return h.form1().globals(); }
  std::string activeSlot() { return h.form1().LibGroup->Item(g().ActiveLib); }
  void makeActive(const std::string& library) {
    h.form1().LibGroup->userSelect(h.slotOf(library));
    h.form1().Button2->userClick();
  }
  std::vector<std::string> everything() { return folderContents(h.temp.path()); }
};

struct StartCase {
  const char* what;
  const char* setting;              // "Library Name"
  std::optional<std::string> text;  // the record's text; none: no record
  bool folderInItsPlace = false;    // a folder where the record should be
  std::string active;               // the slot believed active ("" when unknown)
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

class RecordAtStartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(RecordAtStartUp, DecidesTheActiveLibrary) {
  const StartCase& c = GetParam();
  RecordHome r;
  r.h.settings(c.setting, true, false);
  if (c.text) writeText(r.recordFile(), *c.text);
  if (c.folderInItsPlace) stdfs::create_directory(r.recordFile());
  r.iTunesHolds(c.active.empty() ? "Someone's" : c.active);
  r.h.start();
  EXPECT_TRUE(r.h.reporter.messages.empty());
  EXPECT_EQ(r.g().ActiveLibKnown, !c.active.empty());
  if (!c.active.empty()) {
    EXPECT_EQ(r.activeSlot(), c.active);
    EXPECT_EQ(r.h.form1().Image1->Top(), LibraryLists::indicatorTop(r.h.slotOf(c.active)));
    return;
  }
  // Unknown: saving the iTunes folder back into any library is refused, and nothing changes.
  const std::vector<std::string> before = r.everything();
  const int writes = r.h.registry.writes;
  r.makeActive(r.h.form1().LibGroup->Item(1 - r.g().ActiveLib));
  ASSERT_EQ(r.h.reporter.messages.size(), 1u);
  EXPECT_EQ(r.h.reporter.messages[0].rfind("Molvane cannot tell which library the iTunes folder "
                                           "holds now",
                                           0),
            0u)
      << r.h.reporter.messages[0];
  EXPECT_EQ(r.everything(), before);
  EXPECT_EQ(r.h.registry.writes, writes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordAtStartUp,
    ::testing::Values(
        // The first start after an update, or a music folder never switched: as before.
        StartCase{"missing record takes the setting", "Lib 2", std::nullopt, false, "Lib 2"},
        StartCase{"missing record and a setting naming no library", "Gone", std::nullopt, false,
                  ""},
        StartCase{"record agreeing with the setting", "Lib 1", record("Lib 1"), false, "Lib 1"},
        // Another user's switch changed the setting since.
        StartCase{"stale setting gives way to the record", "Lib 2", record("Lib 1"), false,
                  "Lib 1"},
        StartCase{"stale setting naming no library", "Gone", record("Lib 2"), false, "Lib 2"},
        // Never the setting instead: it may be another user's.
        StartCase{"record naming a removed library", "Lib 1", record("Lib 3"), false, ""},
        StartCase{"record naming a library renamed by hand", "Lib 2", record("Old Lib 2"), false,
                  ""},
        StartCase{"record naming a library in another case", "Lib 1", record("LIB 2"), false, ""},
        StartCase{"unreadable record", "Lib 1", std::string("\x01\x02garbage"), false, ""},
        StartCase{"empty record", "Lib 1", std::string(), false, ""},
        StartCase{"record cut short", "Lib 1", std::string("Molvane active library 1\nlibrary Li"),
                  false, ""},
        StartCase{"record far too large", "Lib 1",
                  record("Lib 1") + std::string(ActiveLibraryRecord::kMaxFileSize, '\n'), false,
                  ""},
        StartCase{"folder in the records place", "Lib 1", std::nullopt, true, ""}),
    WhatName());

// An unreadable record is said to be so when a save-back is refused; a switch without saving
// back writes a good record, and the next start believes it.
TEST(ActiveLibraryRecordUnreadable, IsNamedWhenSavingBackIsRefusedAndASwitchMendsIt) {
  RecordHome r;
  r.h.settings("Lib 1", true, false);
  writeText(r.recordFile(), "not a record");
  r.iTunesHolds("Lib 2");
  r.h.start();
  r.makeActive("Lib 2");
  ASSERT_EQ(r.h.reporter.messages.size(), 1u);
  EXPECT_NE(r.h.reporter.messages[0].find("(its record of it, \"" + toShownPath(r.recordFile()) +
                                          "\", cannot be read)"),
            std::string::npos)
      << r.h.reporter.messages[0];

  r.h.form1().CheckBox1->userClick();
  r.makeActive("Lib 2");
  EXPECT_EQ(r.h.reporter.messages.size(), 1u);
  EXPECT_EQ(readText(r.recordFile()), record("Lib 2"));
  r.h.restart();
  EXPECT_TRUE(r.g().ActiveLibKnown);
  EXPECT_EQ(r.activeSlot(), "Lib 2");
}

// ---- Every change of the active library writes it ----

TEST(ActiveLibraryRecordWritten, ByEverySwitchWithTheSetting) {
  RecordHome r;
  r.h.settings("Lib 1", true, false);
  r.iTunesHolds("Lib 1");
  r.h.start();
  for (const char* library : {"Lib 2", "Lib 1", "Lib 1"}) {
    r.makeActive(library);
    EXPECT_TRUE(r.h.reporter.messages.empty());
    EXPECT_EQ(readText(r.recordFile()), record(library));
    EXPECT_EQ(r.h.storedText("Library Name"), library);
  }
  // Listed by no scan and swept by no start.
  r.h.restart();
  EXPECT_TRUE(stdfs::exists(r.recordFile()));
  EXPECT_EQ(r.g().LibCount, 2);
  EXPECT_EQ(r.activeSlot(), "Lib 1");
}

// With nothing to copy the switch still names the library, in both places: here a library that
// holds no iTunes library yet, made active after its question.
TEST(ActiveLibraryRecordWritten, ByASwitchWithNothingToCopy) {
  RecordHome r;
  r.h.settings("Lib 1", false, false);
  r.h.library("Empty", {"Notes.txt"});
  r.iTunesHolds("Lib 1");
  r.h.start();
  r.h.reporter.answer = true;
  r.makeActive("Empty");
  EXPECT_EQ(r.h.reporter.questions.size(), 1u);
  EXPECT_TRUE(r.h.reporter.messages.empty());
  EXPECT_EQ(readText(r.recordFile()), record("Empty"));
  EXPECT_EQ(r.h.storedText("Library Name"), "Empty");
}

// Where there is no libraries root there is no library to name: the switch goes on as before,
// and makes no folder for a record.
TEST(ActiveLibraryRecordWritten, NotWhereThereIsNoLibrariesRoot) {
  MolvaneHome h;
  stdfs::remove_all(h.librariesRoot);
  h.iTunesFiles({"iTunes Library.itl"});
  h.settings("", false, false);
  h.start();
  h.form1().Button2->userClick();
  EXPECT_TRUE(h.reporter.messages.empty());
  EXPECT_EQ(h.storedText("Library Name"), "Lib 1");
  EXPECT_FALSE(stdfs::exists(h.librariesRoot));
}

// The first start's seeding makes the record name the library it seeded.
TEST(ActiveLibraryRecordWritten, ByTheFirstStartsSeeding) {
  RecordHome r;
  r.h.settings("Lib 2", true, false);
  r.h.registry.setDword(reg::kLocalMachine, Locations::kSettingsKey, "First Use", 0);
  r.iTunesHolds("iTunes");
  r.h.start();
  EXPECT_TRUE(r.h.reporter.messages.empty());
  EXPECT_EQ(readText(r.h.librariesRoot / "Lib 2" / "iTunes Library.itl"),
            libraryFileBytes("iTunes iTunes Library.itl"));
  EXPECT_EQ(readText(r.recordFile()), record("Lib 2"));
  EXPECT_EQ(r.g().Reg->ReadInteger("First Use"), 1);
}

// The record names the library to seed: after a reinstall the setting is the installer's again,
// while the iTunes folder still holds the library last made active.
TEST(ActiveLibraryRecordWritten, SeedingSeedsTheLibraryTheRecordNames) {
  RecordHome r;
  r.h.settings("Lib 1", true, false);
  r.h.registry.setDword(reg::kLocalMachine, Locations::kSettingsKey, "First Use", 0);
  writeText(r.recordFile(), record("Lib 2"));
  r.iTunesHolds("Lib 2 played");
  r.h.start();
  EXPECT_EQ(readText(r.h.librariesRoot / "Lib 1" / "iTunes Library.itl"),
            libraryFileBytes("Lib 1 iTunes Library.itl"));
  EXPECT_EQ(readText(r.h.librariesRoot / "Lib 2" / "iTunes Library.itl"),
            libraryFileBytes("Lib 2 played iTunes Library.itl"));
}

// Not knowing what the iTunes folder holds, the seeding copies it into no library.
TEST(ActiveLibraryRecordWritten, SeedingWaitsWhileTheRecordCannotBeRead) {
  RecordHome r;
  r.h.settings("Lib 1", true, false);
  r.h.registry.setDword(reg::kLocalMachine, Locations::kSettingsKey, "First Use", 0);
  writeText(r.recordFile(), "garbled");
  r.iTunesHolds("iTunes");
  const std::vector<std::string> before = r.everything();
  r.h.start();
  EXPECT_EQ(r.everything(), before);
  EXPECT_EQ(r.g().Reg->ReadInteger("First Use"), 0);
}

// A record that cannot be written fails the switch like any of its files: everything is put
// back, the record says what it said, and the setting is put back too, as where there is no
// record yet it is what the next start believes.
TEST(ActiveLibraryRecordWritten, ARecordThatCannotBeWrittenChangesNothing) {
  for (const bool hadRecord : {false, true}) {
    SCOPED_TRACE(hadRecord ? "with a record" : "without a record");
    RecordHome r;
    r.h.settings("Lib 1", true, false);
    if (hadRecord) writeText(r.recordFile(), record("Lib 1"));
    r.iTunesHolds("Lib 1");
    r.h.start();
    const std::vector<std::string> before = r.everything();
    r.h.files.failOn("writeFile", ActiveLibraryRecord::kFileName, fs::Error::NoSpace,
                     "No space left on device");
    r.makeActive("Lib 2");
    ASSERT_EQ(r.h.reporter.messages.size(), 1u);
    EXPECT_EQ(r.h.reporter.messages[0], "Could not write \".active-library\" in \"" +
                                            toShownPath(r.h.librariesRoot) +
                                            "\": No space left on device. Nothing was changed.");
    EXPECT_EQ(r.everything(), before);
    EXPECT_EQ(r.h.storedText("Library Name"), "Lib 1");
    EXPECT_EQ(r.activeSlot(), "Lib 1");
    r.h.restart();
    EXPECT_EQ(r.activeSlot(), "Lib 1");
  }
}

// ---- Recovery stores it again ----

// A switch to "Lib 2" cut short inside its renames; the record still names "Lib 1".
struct InterruptedSwitch : ::testing::Test {
  RecordHome r;
  InterruptedSwitch() {
    // The same switch, uncut, in a home of its own tells at which step the journal is written.
    std::uint64_t journalStep = 0;
    {
      RecordHome counted;
      StepFaultFileSystem counting(counted.h.disk);
      arrange(counted);
      LibrarySwitch(counting, [](const std::string&) {}).run(request(counted));
      for (std::size_t i = 0; i < counting.log().size() && !journalStep; ++i)
        if (counting.log()[i].find(".molvane-switch") != std::string::npos) journalStep = i + 1;
    }
    EXPECT_GT(journalStep, 0u);
    arrange(r);
    StepFaultFileSystem crashing(r.h.disk);
    crashing.crashAt(journalStep + 2);  // inside the renames
    EXPECT_THROW(LibrarySwitch(crashing, [](const std::string&) {}).run(request(r)),
                 SimulatedCrash);
  }
  static void arrange(RecordHome& home) {
    home.h.settings("Lib 1", true, false);
    writeText(home.recordFile(), record("Lib 1"));
    home.iTunesHolds("Lib 1");
  }
  static SwitchRequest request(RecordHome& home) {
    SwitchRequest request;
    request.musicFolder = toProgramPath(home.h.music);
    request.previousLibrary = "Lib 1";
    request.selectedLibrary = "Lib 2";
    request.ticked = home.database;
    request.saveBack = true;
    request.when = {2026, 12, 1, 8, 30, 0};
    return request;
  }
};

TEST_F(InterruptedSwitch, IsFinishedAtStartUpAndTheRecordNamesItsLibrary) {
  ASSERT_TRUE(stdfs::exists(r.h.librariesRoot / ".molvane-switch"));
  r.h.start();
  EXPECT_TRUE(r.h.reporter.messages.empty());
  EXPECT_EQ(readText(r.recordFile()), record("Lib 2"));
  EXPECT_EQ(r.h.storedText("Library Name"), "Lib 2");
  EXPECT_EQ(r.activeSlot(), "Lib 2");
  EXPECT_EQ(readText(r.h.iTunes / "iTunes Library.itl"),
            libraryFileBytes("Lib 2 iTunes Library.itl"));
}

// The journal stays until both are stored, so the next start stores them again.
TEST_F(InterruptedSwitch, ARecordThatCannotBeWrittenLeavesItToTheNextStart) {
  r.h.files.failOn("writeFile", ActiveLibraryRecord::kFileName, fs::Error::AccessDenied,
                   "Permission denied");
  r.h.start();
  ASSERT_EQ(r.h.reporter.messages.size(), 1u);
  EXPECT_EQ(r.h.reporter.messages[0],
            "An interrupted switch of libraries could not be finished: could not write "
            "\".active-library\" in \"" +
                toShownPath(r.h.librariesRoot) +
                "\": Permission denied. Molvane tries again when it next starts.");
  EXPECT_TRUE(stdfs::exists(r.h.librariesRoot / ".molvane-switch"));
  EXPECT_EQ(readText(r.recordFile()), record("Lib 1"));

  r.h.files.faults.clear();
  r.h.reporter.messages.clear();
  r.h.restart();
  EXPECT_TRUE(r.h.reporter.messages.empty());
  EXPECT_FALSE(stdfs::exists(r.h.librariesRoot / ".molvane-switch"));
  EXPECT_EQ(readText(r.recordFile()), record("Lib 2"));
  EXPECT_EQ(r.activeSlot(), "Lib 2");
}

// ---- Two users of one machine ----

// Two users' homes; "Library Name" is the one value they share. Each user's libraries and
// iTunes folder hold texts naming the user.
struct TwoUsers : ::testing::Test {
  MolvaneHome h;  // its home is the first user's
  stdfs::path secondHome = h.temp.path() / "second";
  std::vector<std::string> database{LibraryFiles.begin(), LibraryFiles.end()};

  stdfs::path music(const std::string& user) {
    return (user == "first" ? h.home : secondHome) / "My Documents" / "My Music";
  }
  void fill(const stdfs::path& folder, const std::string& text) {
    stdfs::create_directories(folder);
    for (const std::string& f : database) writeText(folder / f, databaseFileBytes(f, text));
  }
  // Starts Molvane as that user: "HOMEPATH" names their home.
  void startAs(const std::string& user) {
    h.registry.setString(reg::kCurrentUser, Locations::kVolatileEnvironment, "HOMEPATH",
                         toProgramPath(user == "first" ? h.home : secondHome));
    if (h.started())
      h.restart();
    else
      h.start();
    ASSERT_EQ(h.form1().globals().MusicFolder, toProgramPath(music(user)));
  }
  void makeActive(const std::string& library, bool overwrite) {
    TForm1& f = h.form1();
    if (f.CheckBox1->Checked() != overwrite) f.CheckBox1->userClick();
    f.LibGroup->userSelect(h.slotOf(library));
    f.Button2->userClick();
    EXPECT_TRUE(h.reporter.messages.empty());
  }
  std::string activeSlot() { return h.form1().LibGroup->Item(h.form1().globals().ActiveLib); }
  std::string text(const std::string& user, const std::string& folder) {
    return readText(music(user) / folder / "iTunes Library.itl");
  }
};

// The three steps: neither user's switches touch what the other's iTunes folder holds.
TEST_F(TwoUsers, EachKeepsTheirOwnActiveLibrary) {
  for (const std::string user : {"first", "second"}) {
    fill(music(user) / "Molvane" / "Lib 1", user + " Lib 1");
    fill(music(user) / "Molvane" / "Lib 2", user + " Lib 2");
    fill(music(user) / "iTunes", user + " Lib 1");
  }
  h.settings("Lib 1", true, false);

  // 1. The second user makes their "Lib 1" active and uses iTunes.
  startAs("second");
  makeActive("Lib 1", true);
  fill(music("second") / "iTunes", "second Lib 1 played");
  const std::vector<std::string> secondsFolders = folderContents(music("second"));

  // 2. The first user makes their "Lib 2" active: the shared setting now names "Lib 2".
  startAs("first");
  EXPECT_EQ(activeSlot(), "Lib 1");
  makeActive("Lib 2", true);
  EXPECT_EQ(h.storedText("Library Name"), "Lib 2");
  EXPECT_EQ(folderContents(music("second")), secondsFolders);

  // 3. The second user sees their "Lib 1" active, and making their "Lib 2" active saves what
  // they played into "Lib 1", not over "Lib 2".
  startAs("second");
  EXPECT_EQ(activeSlot(), "Lib 1");
  EXPECT_TRUE(h.form1().globals().ActiveLibKnown);
  const std::vector<std::string> firstsFolders = folderContents(music("first"));
  makeActive("Lib 2", true);
  EXPECT_EQ(text("second", "Molvane/Lib 1"), libraryFileBytes("second Lib 1 played"));
  EXPECT_EQ(text("second", "Molvane/Lib 2"), libraryFileBytes("second Lib 2"));
  EXPECT_EQ(text("second", "iTunes"), libraryFileBytes("second Lib 2"));
  EXPECT_EQ(folderContents(music("first")), firstsFolders);
  EXPECT_EQ(text("first", "Molvane/Lib 1"), libraryFileBytes("first Lib 1"));
  EXPECT_EQ(text("first", "Molvane/Lib 2"), libraryFileBytes("first Lib 2"));
  EXPECT_EQ(text("first", "iTunes"), libraryFileBytes("first Lib 2"));

  // And the first user still finds their "Lib 2" active.
  startAs("first");
  EXPECT_EQ(activeSlot(), "Lib 2");
}

}  // namespace
