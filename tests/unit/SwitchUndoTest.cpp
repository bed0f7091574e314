/*
 * Tests SwitchUndo: undoing the last switch through the form's UndoLastSwitch, undoing that undo,
 * a simulated crash at each file-system step of the undo, and the refusals that must leave every
 * file and setting unchanged. The Undo fixture builds the home, performs one switch from "Lib 1"
 * to "Lib 2", then changes the first database file in h.iTunes as if the library had been edited
 * since the switch. outsideSets captures every path and file text below the music folder except
 * the kept sets, and sets lists the kept sets, so the two can be compared separately. Tests run
 * both with and without save-back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "DatabaseFiles.h"
#include "FakeProcessProbe.h"
#include "LibraryFiles.h"
#include "Locations.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "ReplacedFiles.h"
#include "StepFaultFileSystem.h"
#include "SwitchUndo.h"

namespace stdfs = std::filesystem;

namespace {

// "Lib 1" is active; a switch to "Lib 2" (its database files, "Notes.txt" and "Other.txt", which
// the iTunes folder lacks, ticked) is made, then iTunes changes its library. Every file's text
// says where it came from.
struct Undo {
  // The layer must be set before start, so the start, the switch and the later undo all go through
  // it; the crash test depends on this. Answering yes makes UndoLastSwitch go ahead after its
  // question.
  explicit Undo(bool withSaveBack, fs::FileSystem* layer = nullptr) : saveBack(withSaveBack) {
    h.filesLayer = layer;
    put(h.iTunes, "iTunes", {"Notes.txt"});
    put(h.librariesRoot / "Lib 1", "Lib 1", {"Notes.txt"});
    put(h.librariesRoot / "Lib 2", "Lib 2", {"Notes.txt", "Other.txt"});
    h.settings("Lib 1", saveBack, false);
    h.start();
    switchTo("Lib 2", {"Notes.txt", "Other.txt"});
    writeText(h.iTunes / kDatabase[0], databaseFileBytes(kDatabase[0], "changed by iTunes"));
    h.reporter.answer = true;
  }

  // Each file's text names its origin, so any later read shows which folder the bytes came from.
  void put(const stdfs::path& folder, const std::string& origin,
           const std::vector<std::string>& more) {
    stdfs::create_directories(folder);
    for (const std::string& n : kDatabase)
      writeText(folder / n, databaseFileBytes(n, origin + " " + n));
    for (const std::string& n : more)
      writeText(folder / n, databaseFileBytes(n, origin + " " + n));
  }
  // Ticks only names that are listed and still unchecked; userToggle on a file that is already
  // ticked would untick it.
  void switchTo(const std::string& library, const std::vector<std::string>& tick) {
    TForm1& f = h.form1();
    f.LibGroup->userSelect(h.slotOf(library));
    for (int i = 0; i < f.CheckListBox1->Count(); ++i)
      if (std::count(tick.begin(), tick.end(), f.CheckListBox1->Item(i)) &&
          !f.CheckListBox1->Checked(i))
        f.CheckListBox1->userToggle(i);
    f.Button2->userClick();
  }
  SwitchUndo undo() {
    TForm1& f = h.form1();
    // The message callback discards its text; only candidate() is used from this object.
    return SwitchUndo(h.files, f.globals(), f.view(), f.lists(), [](const std::string&) {});
  }

  // Every file and folder below the music folder but the kept sets, with its text.
  std::vector<std::string> outsideSets() const {
    std::vector<std::string> out;
    for (const auto& e : stdfs::recursive_directory_iterator(h.music)) {
      const std::string relative = e.path().lexically_relative(h.music).generic_string();
      // Skips everything under the kept-sets folder; sets() reports that folder on its own.
      if (relative.rfind("Molvane/.replaced", 0) == 0) continue;
      out.push_back(relative + (e.is_regular_file() ? "=" + readText(e.path()) : "/"));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> sets() const {
    return MolvaneHome::namesIn(h.librariesRoot / ".replaced");
  }

  bool saveBack;
  MolvaneHome h;
};

struct SwitchUndoTest : ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(SaveBack, SwitchUndoTest, ::testing::Bool(), SaveBackName());

TEST_P(SwitchUndoTest, PutsBackWhatTheSwitchReplacedAndCanItselfBeUndone) {
  Undo u(GetParam());
  MolvaneHome& h = u.h;
  const std::vector<std::string> beforeUndo = u.outsideSets();
  const std::vector<std::string> setsBefore = u.sets();
  // The one switch made in the fixture left exactly one kept set.
  ASSERT_EQ(setsBefore, std::vector<std::string>{"2026-12-12 15.04.05"});

  // candidate() reads the last kept set's record without changing anything; why holds the reason
  // when ok() is false.
  const SwitchUndo::Candidate c = u.undo().candidate();
  ASSERT_TRUE(c.ok()) << c.why;
  EXPECT_EQ(c.record.from, "Lib 1");
  EXPECT_EQ(c.record.to, "Lib 2");
  h.form1().UndoLastSwitch(nullptr);
  const std::string question =
      "Undo the switch of 2026-12-12 15:04:05 from \"Lib 1\" to \"Lib 2\"? The iTunes folder and "
      "\"Lib 1\" get back the files they had before it.";
  ASSERT_EQ(h.reporter.questions.size(), 1u);
  // The extra sentence appears only with save-back, when the folder's current bytes go into "Lib
  // 2" before the folder is restored.
  EXPECT_EQ(h.reporter.questions[0],
            question + (u.saveBack ? " What the iTunes folder holds now is saved into \"Lib 2\" "
                                     "first."
                                   : ""));
  EXPECT_TRUE(h.reporter.messages.empty()) << h.reporter.messages[0];

  // The iTunes folder and "Lib 1" as they were before the switch; what the switch added to the
  // iTunes folder has gone into the new set.
  for (const std::string& n : kDatabase) {
    EXPECT_EQ(readText(h.iTunes / n), databaseFileBytes(n, "iTunes " + n));
    EXPECT_EQ(readText(h.librariesRoot / "Lib 1" / n), databaseFileBytes(n, "Lib 1 " + n));
  }
  EXPECT_EQ(readText(h.iTunes / "Notes.txt"), "iTunes Notes.txt");
  EXPECT_FALSE(stdfs::exists(h.iTunes / "Other.txt"));
  // iTunes' changes since the switch are saved into "Lib 2" first, or kept in the new set.
  EXPECT_EQ(readText(h.librariesRoot / "Lib 2" / kDatabase[0]),
            databaseFileBytes(kDatabase[0],
                                u.saveBack ? "changed by iTunes" : "Lib 2 " + kDatabase[0]));
  EXPECT_EQ(h.storedText("Library Name"), "Lib 1");
  EXPECT_EQ(h.form1().globals().ActiveLib, h.slotOf("Lib 1"));
  EXPECT_EQ(h.form1().Image1->Top(), 48 + 24 * h.slotOf("Lib 1"));
  const std::vector<std::string> sets = u.sets();
  ASSERT_EQ(sets.size(), 2u);
  // The expected name of the second set is the first set's name followed by " (2)".
  const stdfs::path newSet = h.librariesRoot / ".replaced" / "2026-12-12 15.04.05 (2)";
  EXPECT_EQ(readText(newSet / "iTunes" / kDatabase[0]),
            databaseFileBytes(kDatabase[0], "changed by iTunes"));
  // "Other.txt" was added by the switch, since h.iTunes had none; the undo moves it into the new
  // set instead of deleting it.
  EXPECT_EQ(readText(newSet / "iTunes" / "Other.txt"), "Lib 2 Other.txt");
  ReplacedFiles::Record record;
  // The undo writes its own record, with from and to swapped, which lets a second undo reverse the
  // first.
  ASSERT_TRUE(ReplacedFiles(h.files, toProgramPath(h.music)).readRecord(sets[1], record));
  EXPECT_EQ(record.from, "Lib 2");
  EXPECT_EQ(record.to, "Lib 1");

  // The undo of the undo gives back the state before the first, and says so the other way round.
  h.form1().UndoLastSwitch(nullptr);
  ASSERT_EQ(h.reporter.questions.size(), 2u);
  EXPECT_EQ(h.reporter.questions[1].rfind(
                "Undo the switch of 2026-12-12 15:04:05 from \"Lib 2\" to \"Lib 1\"? The iTunes "
                "folder and \"Lib 2\" get back",
                0),
            0u)
      << h.reporter.questions[1];
  // Everything outside the sets matches the state just before the first undo, including the bytes
  // changed since the switch.
  EXPECT_EQ(u.outsideSets(), beforeUndo);
  EXPECT_EQ(h.storedText("Library Name"), "Lib 2");
  EXPECT_EQ(h.form1().globals().ActiveLib, h.slotOf("Lib 2"));
}

// The process stops at every step of the undo in turn; the next start finds the folders and
// "Library Name" as before the undo, or as the undo makes them.
TEST_P(SwitchUndoTest, CrashAtAnyStepThenRecoveryLeavesBeforeOrAfter) {
  std::vector<std::vector<std::string>> crashed;
  std::vector<std::string> crashedNames;
  std::vector<std::string> before, after;
  std::string afterName;
  // k counts steps from the start of the undo; each round builds a fresh home, crashes at step k,
  // restarts and records the result, until an undo runs to its end without reaching step k.
  for (std::uint64_t k = 1;; ++k) {
    // Bounds the loop in case the undo never finishes.
    ASSERT_LT(k, 200u);
    SystemFileSystem disk;
    StepFaultFileSystem crashing(disk);
    Undo u(GetParam(), &crashing);
    if (k == 1) before = u.outsideSets();
    // steps() already includes the start and the switch made by the constructor, so the crash
    // falls on the undo's k-th step.
    crashing.crashAt(crashing.steps() + k);
    try {
      u.h.form1().UndoLastSwitch(nullptr);
    } catch (const SimulatedCrash&) {
    }
    if (!crashing.crashed()) {
      after = u.outsideSets();
      afterName = u.h.storedText("Library Name");
      break;
    }
    // The restart and its recovery go to disk directly instead of through the crashing layer.
    u.h.filesLayer = nullptr;
    u.h.restart();
    EXPECT_TRUE(u.h.reporter.messages.empty()) << "step " << k << ": " << u.h.reporter.messages[0];
    crashed.push_back(u.outsideSets());
    crashedNames.push_back(u.h.storedText("Library Name"));
  }
  ASSERT_EQ(afterName, "Lib 1");
  int befores = 0, afters = 0;
  for (std::size_t i = 0; i < crashed.size(); ++i) {
    SCOPED_TRACE("crash at step " + std::to_string(i + 1));
    // "Lib 2" is the stored name before the undo and "Lib 1" after it; any other pairing of
    // folders and name counts as a failure.
    if (crashed[i] == before && crashedNames[i] == "Lib 2") ++befores;
    else if (crashed[i] == after && crashedNames[i] == "Lib 1") ++afters;
    else ADD_FAILURE() << "stored \"" << crashedNames[i] << "\"\n"
                       << ::testing::PrintToString(crashed[i]);
  }
  // Both outcomes must occur: early crashes leave the state before the undo, late ones the state
  // after it.
  EXPECT_GT(befores, 0);
  EXPECT_GT(afters, 0);
}

struct Refusal {
  const char* what;
  void (*arrange)(Undo&);
  const char* why;  // the start of the message
};
// Each entry breaks one thing the undo needs, and why is the start of the single message expected.
const Refusal kRefusals[] = {
    {"no set", [](Undo& u) { stdfs::remove_all(u.h.librariesRoot / ".replaced"); },
     "There is no switch to undo."},
    {"a set from before sets had records",
     [](Undo& u) {
       stdfs::remove(u.h.librariesRoot / ".replaced" / "2026-12-12 15.04.05" / "Switch.txt");
     },
     "The last switch, of 2026-12-12 15:04:05, cannot be undone: Molvane kept its files, but "
     "not which libraries"},
    {"a record that was tampered with",
     [](Undo& u) {
       // Replaces the record with a text that readRecord is expected to refuse.
       writeText(u.h.librariesRoot / ".replaced" / "2026-12-12 15.04.05" / "Switch.txt",
                 "Molvane kept set 1\nfrom Lib 1\nto Lib 2\n");
     },
     "The last switch, of 2026-12-12 15:04:05, cannot be undone"},
    {"another library active than the one it made active",
     [](Undo& u) {
       // A well-formed record saying the switch went to "Lib 3" while "Lib 2" is active.
       writeText(u.h.librariesRoot / ".replaced" / "2026-12-12 15.04.05" / "Switch.txt",
                 ReplacedFiles::encodeRecord({"Lib 1", "Lib 3", {}}));
     },
     "The last switch, of 2026-12-12 15:04:05, made \"Lib 3\" active, but \"Lib 2\" is active "
     "now"},
    {"the library before it gone",
     [](Undo& u) { stdfs::rename(u.h.librariesRoot / "Lib 1", u.h.music / "Lib 1 moved"); },
     "The last switch, of 2026-12-12 15:04:05, cannot be undone: the library \"Lib 1\""},
};

TEST(SwitchUndoRefusal, EachRefusalSaysWhyAndChangesNothing) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.what);
    Undo u(true);
    // "Lib 3" exists as a library, so that refusal concerns which library is active and not a
    // missing folder.
    stdfs::create_directories(u.h.librariesRoot / "Lib 3");
    u.h.form1().lists().Rescan("Lib 2", "Lib 2");
    r.arrange(u);
    const std::vector<std::string> before = u.outsideSets();
    const std::string name = u.h.storedText("Library Name");
    EXPECT_FALSE(u.undo().candidate().ok());
    // The last item of the active library's menu is expected to be the undo item, and greyed.
    EXPECT_FALSE(u.h.form1().LibGroupMenu(u.h.slotOf("Lib 2")).back().enabled)
        << "undo is greyed";
    u.h.reporter.messages.clear();
    // Runs the command as a user event, the same way a click reaches it.
    u.h.app().userEvent([&] { u.h.form1().UndoLastSwitch(nullptr); });
    ASSERT_EQ(u.h.reporter.messages.size(), 1u);
    EXPECT_EQ(u.h.reporter.messages[0].rfind(r.why, 0), 0u) << u.h.reporter.messages[0];
    EXPECT_TRUE(u.h.reporter.questions.empty());
    EXPECT_EQ(u.outsideSets(), before);
    EXPECT_EQ(u.h.storedText("Library Name"), name);
  }
}

TEST(SwitchUndoRefusal, WhileITunesRunsOrWhenTheUserSaysNoNothingChanges) {
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "iTunes runs" : "the user says No");
    FakeProcessProbe probe;
    Undo u(true);
    // Declines the question; while the probe reports a running process, the test expects the
    // refusal message and no question.
    u.h.reporter.answer = false;
    const std::vector<std::string> before = u.outsideSets();
    if (running) {
      probe.running = true;
      u.h.processes = &probe;
      // Restarts so that the probe set just before is in use.
      u.h.restart();
    }
    u.h.app().userEvent([&] { u.h.form1().UndoLastSwitch(nullptr); });
    if (running) {
      ASSERT_EQ(u.h.reporter.messages.size(), 1u);
      EXPECT_EQ(u.h.reporter.messages[0], "iTunes is running. Close iTunes, then try again.");
    } else {
      EXPECT_EQ(u.h.reporter.questions.size(), 1u);
    }
    EXPECT_EQ(u.outsideSets(), before);
    EXPECT_EQ(u.h.storedText("Library Name"), "Lib 2");
    // Still only the set of the original switch; no new set was made.
    EXPECT_EQ(u.sets().size(), 1u);
  }
}

}  // namespace
