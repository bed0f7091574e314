// The crash-state explorer, tried on programs known to be wrong (it must catch each, and name
// the smallest state that shows the fault), and a sample of its exploration of every way the
// program writes, on both models. scripts/crashtest runs the whole exploration.
#include <gtest/gtest.h>

#include <string>

#include "ActiveLibraryRecord.h"
#include "CaseNames.h"
#include "CrashExplorer.h"
#include "LibraryFiles.h"
#include "LibrarySwitch.h"
#include "Locations.h"
#include "ActiveLibraryStore.h"
#include "LibraryShortcuts.h"
#include "ShortcutRecord.h"
#include "TextShortcuts.h"

namespace {

using crash::RegistryKind;

const char* modelName(RegistryKind kind) {
  return kind == RegistryKind::Windows ? "Windows" : "Linux";
}

const crash::Operation& switchWithSaveBack() {
  for (const crash::Operation& op : crash::operations())
    if (op.name == "switch with save-back") return op;
  throw std::logic_error("no switch with save-back");
}

crash::Limits small() {
  crash::Limits limits;
  limits.perInstant = 64;
  limits.recoveriesCut = 8;
  return limits;
}

// The real program, started on the run's world, makes the switch; the knobs make its disk or
// registry drop what it flushes.
crash::Runner programWith(bool flushesFiles, bool flushesFolders, bool flushesKeys) {
  return [=](crash::Run& run, const crash::Operation& operation) {
    run.files.flushesFiles = flushesFiles;
    run.files.flushesFolders = flushesFolders;
    run.registry.flushesKeys = flushesKeys;
    crash::Program program(run.files, run.registry);
    run.timeline.clear();
    operation.act(program);
  };
}

struct WrongProgram {
  const char* what;
  crash::Runner runner;
  RegistryKind kind;
  // What the smallest broken state must show.
  const char* shows;
};

void PrintTo(const WrongProgram& p, std::ostream* os) { *os << p.what; }

// A switch that removes its journal before it stores "Library Name": a cut in between leaves
// the new library's files under the old name.
void journalGoesFirst(crash::Run& run, const crash::Operation&) {
  SwitchRequest request;
  request.musicFolder = crash::kMusicFolder;
  request.previousLibrary = "Lib A";
  request.selectedLibrary = "Lib B";
  request.ticked = {"iTunes Library.itl", "iTunes Music Library.xml"};
  request.saveBack = true;
  request.when = {2026, 12, 12, 15, 4, 5};
  LibrarySwitch(run.files, [](const std::string&) {}).run(request);
  TRegistry reg(run.registry);
  storeActiveLibrary(reg, run.files, crash::kMusicFolder, "Lib B");
}

const std::string kJournalRemoved =
    "(remove " + LibrarySwitch::journalPath(crash::kMusicFolder) + ")";

const WrongProgram kWrongPrograms[] = {
    {"renames before the copies are flushed", programWith(false, true, true),
     RegistryKind::Windows, ".new: "},
    {"renames before the copies are flushed, Linux", programWith(false, true, true),
     RegistryKind::Linux, ".new: "},
    {"the journal removed before the name is stored", journalGoesFirst, RegistryKind::Windows,
     kJournalRemoved.c_str()},
    {"the journal removed before the name is stored, Linux", journalGoesFirst,
     RegistryKind::Linux, kJournalRemoved.c_str()},
    {"no folder flush", programWith(true, false, true), RegistryKind::Windows, ": lost"},
    {"no folder flush, Linux", programWith(true, false, true), RegistryKind::Linux, ": lost"},
    {"no registry flush", programWith(true, true, false), RegistryKind::Windows,
     "set HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane\\Library Name: lost"},
};

class CaughtWrongProgram : public ::testing::TestWithParam<WrongProgram> {};

TEST_P(CaughtWrongProgram, IsCaughtWithTheSmallestStateThatShowsIt) {
  const WrongProgram& p = GetParam();
  const crash::Finding f = crash::explore(switchWithSaveBack(), p.kind, small(), p.runner);
  EXPECT_GT(f.broken, 0u);
  EXPECT_NE(f.smallest.find(p.shows), std::string::npos) << f.smallest;
  // The same switch done right breaks nothing in the same exploration.
  const crash::Finding right =
      crash::explore(switchWithSaveBack(), p.kind, small(), programWith(true, true, true));
  EXPECT_EQ(right.broken, 0u) << right.smallest;
  EXPECT_GT(right.states, 20u);
}

INSTANTIATE_TEST_SUITE_P(Explorer, CaughtWrongProgram, ::testing::ValuesIn(kWrongPrograms),
                         WhatName());

// A switch that writes the user's record of the active library only once its journal is gone:
// a cut in between leaves the new library's files in the iTunes folder while the record, which
// start-up believes, still names the old library.
void recordAfterTheJournal(crash::Run& run, const crash::Operation&) {
  SwitchRequest request;
  request.musicFolder = crash::kMusicFolder;
  request.previousLibrary = "Lib A";
  request.selectedLibrary = "Lib B";
  request.ticked = {LibraryFiles.begin(), LibraryFiles.end()};
  request.saveBack = true;
  request.when = {2026, 12, 12, 15, 4, 5};
  TRegistry reg(run.registry);
  LibrarySwitch(run.files, [&reg](const std::string& name) { storeLibraryNameSetting(reg, name); })
      .run(request);
  ActiveLibraryRecord(run.files, crash::kMusicFolder).write("Lib B");
}

TEST(CrashExplorer, CatchesARecordOfTheActiveLibraryWrittenOutsideTheSwitch) {
  const crash::Operation* shared = nullptr;
  for (const crash::Operation& op : crash::operations())
    if (op.name.find("the record naming Lib A") != std::string::npos) shared = &op;
  ASSERT_NE(shared, nullptr);
  for (const RegistryKind kind : {RegistryKind::Windows, RegistryKind::Linux}) {
    SCOPED_TRACE(modelName(kind));
    const crash::Finding f = crash::explore(*shared, kind, small(), recordAfterTheJournal);
    EXPECT_GT(f.broken, 0u);
    EXPECT_NE(f.smallest.find("but the record of the active library reads \"Lib A\", not "
                              "\"Lib B\""),
              std::string::npos)
        << f.smallest;
    const crash::Finding right = crash::explore(*shared, kind, small());
    EXPECT_EQ(right.broken, 0u) << right.smallest;
  }
}

const crash::Operation& operationNamed(const std::string& name) {
  for (const crash::Operation& op : crash::operations())
    if (op.name == name) return op;
  throw std::logic_error("no operation " + name);
}

// A rename whose library's shortcut follows only once the rename's journal is gone: a cut in
// between leaves the library renamed and its shortcut still making the old name active.
void shortcutFollowsAfterTheJournal(crash::Run& run, const crash::Operation&) {
  const auto keep = [](const std::string&) {};
  LibrarySwitch(run.files, keep).renameLibrary(crash::kMusicFolder, "Lib B", "Lib Y", false);
  TextShortcuts desktop(run.files, crash::kDesktop);
  LibraryShortcuts(run.files, desktop, crash::kMusicFolder, CommandLine::Style::Windows)
      .followRename("Lib B", "Lib Y");
}

// A shortcut made on the desktop before the list names it: a cut in between leaves a shortcut
// that no rename or removal would follow.
void shortcutBeforeItsListing(crash::Run& run, const crash::Operation&) {
  TextShortcuts desktop(run.files, crash::kDesktop);
  const std::string path = Locations::inFolder(crash::kDesktop, "iTunes (Lib B).shortcut");
  desktop.make(path, {"iTunes (Lib B)", "", {"/activate", "Lib B", "/start-itunes"}});
  ShortcutRecord(run.files, crash::kMusicFolder).write({{"Lib B", path}});
}

TEST(CrashExplorer, CatchesShortcutsThatDoNotFollowTheirLibrary) {
  const struct {
    const char* operation;
    crash::Runner runner;
    const char* shows;
  } cases[] = {
      {"rename a library that has a desktop shortcut", shortcutFollowsAfterTheJournal,
       "the folders are as after the operation, but the desktop shortcuts are not"},
      {"make a desktop shortcut", shortcutBeforeItsListing,
       "was made, but the list of desktop shortcuts does not name it"},
  };
  for (const auto& c : cases)
    for (const RegistryKind kind : {RegistryKind::Windows, RegistryKind::Linux}) {
      SCOPED_TRACE(std::string(c.operation) + ", " + modelName(kind));
      const crash::Finding f = crash::explore(operationNamed(c.operation), kind, small(), c.runner);
      EXPECT_GT(f.broken, 0u);
      EXPECT_NE(f.smallest.find(c.shows), std::string::npos) << f.smallest;
      const crash::Finding right = crash::explore(operationNamed(c.operation), kind, small());
      EXPECT_EQ(right.broken, 0u) << right.smallest;
    }
}

// Linux writes each value durably (the hive is replaced whole and its folder flushed), so the
// same program that breaks on Windows' lazy registry keeps its promises there.
TEST(CrashExplorer, ANeverFlushedRegistryIsSafeOnlyWhereEveryWriteIsDurable) {
  const crash::Finding f = crash::explore(switchWithSaveBack(), RegistryKind::Linux, small(),
                                          programWith(true, true, false));
  EXPECT_EQ(f.broken, 0u) << f.smallest;
}

// A sample of the whole exploration, on both models: every way the program writes keeps every
// library whole and rightly named after a power cut at any instant.
TEST(CrashExplorer, EveryWayTheProgramWritesSurvivesASampleOfPowerCuts) {
  for (const crash::Operation& operation : crash::operations())
    for (const RegistryKind kind : {RegistryKind::Windows, RegistryKind::Linux}) {
      SCOPED_TRACE(operation.name + ", " + modelName(kind) + " model");
      crash::Limits limits = small();
      limits.perInstant = 16;
      limits.recoveriesCut = 4;
      const crash::Finding f = crash::explore(operation, kind, limits);
      EXPECT_EQ(f.broken, 0u) << f.smallest;
      EXPECT_GT(f.states, 1u);
    }
}

}  // namespace
