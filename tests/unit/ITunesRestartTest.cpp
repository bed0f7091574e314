// A switch asked for while iTunes runs: the question instead of the refusal, iTunes asked to quit
// and waited for, the switch, and iTunes started again; and every way this can stop short with
// nothing changed and iTunes not started.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DatabaseFiles.h"
#include "FakeProcessControl.h"
#include "LibraryFiles.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "RecordingProgressDisplay.h"
#include "controls/ControlBackend.h"

namespace stdfs = std::filesystem;

namespace {

const std::string kStart = "start iTunes.exe or AppleInc.iTunes_nzyj5cx40ttqa!iTunes";
const std::string kQuestion =
    "iTunes is running. Quit iTunes, make \"Jazz\" active, and start iTunes again?";
const std::string kUndoQuestion =
    "iTunes is running. Quit iTunes, undo the last switch, and start iTunes again?";

// "Rock" is active, "Jazz" another library and "Empty" one without files; each database file's
// text says where it lies. iTunes runs, and records what "iTunes Library.itl" held whenever it
// is started.
struct ITunesRestartTest : ::testing::Test {
  MolvaneHome h;
  FakeProcessProbe probe;
  FakeProcessControl iTunes{probe};
  RecordingProgressDisplay progress;
  // What "iTunes Library.itl" held at each start of iTunes.
  std::vector<std::string> startedOn;

  void SetUp() override {
    for (const char* library : {"Rock", "Jazz", "Empty"})
      stdfs::create_directories(h.librariesRoot / library);
    for (const std::string& f : kDatabase) {
      writeText(h.iTunes / f, databaseFileBytes(f, "iTunes " + f));
      writeText(h.librariesRoot / "Rock" / f, databaseFileBytes(f, "Rock " + f));
      writeText(h.librariesRoot / "Jazz" / f, databaseFileBytes(f, "Jazz " + f));
    }
    h.settings("Rock", true, false);
    h.processes = &probe;
    h.programs = &iTunes;
    h.progress = &progress;
    h.start();
    probe.running = true;
    h.reporter.answer = true;
    iTunes.onStart = [this] {
      startedOn.push_back(stdfs::exists(h.iTunes / "iTunes Library.itl") ? iTunesLibrary()
                                                                          : "(none)");
    };
  }

  TForm1& f() { return h.form1(); }
  void select(const std::string& library) { f().LibGroup->userSelect(h.slotOf(library)); }
  std::string iTunesLibrary() { return readText(h.iTunes / "iTunes Library.itl"); }
  // The menu item of that caption on the selected slot, as a user picks it.
  void chooseFromMenu(const std::string& caption) {
    h.backend.onPopupMenu = [caption](const std::vector<TMenuItem>& items) {
      for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].caption == caption) return static_cast<int>(i);
      return -1;
    };
    const int slot = f().LibGroup->ItemIndex();
    const TRect row = f().LibGroup->RowRect(slot);
    f().LibGroup->userContextMenu(slot, row.left + 5, row.top + 5);
    h.backend.onPopupMenu = nullptr;
  }
};

// The ways of asking for a switch while iTunes runs, and the change each asks about.
struct Request {
  const char* name;
  std::function<void(ITunesRestartTest&)> prepare;
  std::function<void(ITunesRestartTest&)> ask;
  std::string question;
};

const std::vector<Request>& requests() {
  static const std::vector<Request> all = {
      {"TheButton", [](ITunesRestartTest& t) { t.select("Jazz"); },
       [](ITunesRestartTest& t) { t.f().Button2->userClick(); }, kQuestion},
      {"TheMenu", [](ITunesRestartTest& t) { t.select("Jazz"); },
       [](ITunesRestartTest& t) { t.chooseFromMenu("&Make library active"); }, kQuestion},
      {"TheMenuWithITunes", [](ITunesRestartTest& t) { t.select("Jazz"); },
       [](ITunesRestartTest& t) { t.chooseFromMenu("Make active and start &iTunes"); },
       kQuestion},
      {"AnEmptyLibrary", [](ITunesRestartTest& t) { t.select("Empty"); },
       [](ITunesRestartTest& t) { t.f().Button2->userClick(); },
       "iTunes is running. Quit iTunes, make \"Empty\" active, and start iTunes again?"},
      {"Undo",
       [](ITunesRestartTest& t) {
         // A switch to Jazz made while iTunes did not run, then undone while it runs.
         t.probe.running = false;
         t.select("Jazz");
         t.f().Button2->userClick();
         t.probe.running = true;
         t.iTunes.calls.clear();
         t.h.reporter.questions.clear();
         t.h.reporter.yesByDefault.clear();
       },
       [](ITunesRestartTest& t) { t.chooseFromMenu("&Undo last switch..."); }, kUndoQuestion},
  };
  return all;
}

struct EveryRequest : ITunesRestartTest, ::testing::WithParamInterface<std::size_t> {
  const Request& request() { return requests().at(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(WhileITunesRuns, EveryRequest,
                         ::testing::Range<std::size_t>(0, requests().size()),
                         [](const auto& param) { return std::string(requests().at(param.param).name); });

}  // namespace

TEST_P(EveryRequest, AsksWithYesTheDefaultAndNoChangesNothing) {
  request().prepare(*this);
  const std::vector<std::string> before = folderContents(h.music);
  const int writes = h.registry.writes;
  const int lamp = f().Image1->Top();
  h.reporter.answer = false;

  request().ask(*this);

  ASSERT_FALSE(h.reporter.questions.empty());
  EXPECT_EQ(h.reporter.questions.front(), request().question);
  EXPECT_EQ(h.reporter.yesByDefault, std::vector<std::string>{request().question});
  // Nothing else is asked, and iTunes is neither asked to quit nor started.
  EXPECT_EQ(h.reporter.questions.size(), 1u);
  EXPECT_EQ(iTunes.calls, std::vector<std::string>{"find iTunes.exe"});
  EXPECT_TRUE(h.reporter.messages.empty());
  EXPECT_EQ(folderContents(h.music), before);
  EXPECT_EQ(h.registry.writes, writes);
  EXPECT_EQ(f().Image1->Top(), lamp);
}

TEST_P(EveryRequest, YesQuitsITunesSwitchesAndStartsItAgainOnTheNewFiles) {
  request().prepare(*this);
  request().ask(*this);

  EXPECT_TRUE(h.reporter.messages.empty()) << ::testing::PrintToString(h.reporter.messages);
  // The quit was waited for on the progress window, on the process itself, then the switch
  // was made, then iTunes started on what it made.
  const bool undo = std::string(request().name) == "Undo";
  ASSERT_EQ(progress.waitings.size(), 1u);
  EXPECT_EQ(progress.waitings[0],
            std::string(undo ? "Undoing the last switch" : "Making library active") +
                ": Waiting for iTunes to quit...");
  EXPECT_EQ(progress.waits, std::vector<std::vector<ProcessEndSignal>>{{FakeProcessControl::kSignal}});
  EXPECT_FALSE(progress.showing());
  EXPECT_EQ(iTunes.calls, (std::vector<std::string>{"find iTunes.exe", "ask to quit", "ended",
                                                    "find iTunes.exe", kStart}));
  const std::string library = std::string(request().name) == "AnEmptyLibrary" ? "(none)"
                              : undo ? libraryFileBytes("iTunes iTunes Library.itl")
                                     : libraryFileBytes("Jazz iTunes Library.itl");
  EXPECT_EQ(startedOn, std::vector<std::string>{library});
  EXPECT_TRUE(probe.running);
}

TEST_P(EveryRequest, AnITunesThatDoesNotQuitLeavesEverythingAsItWas) {
  request().prepare(*this);
  const std::vector<std::string> before = folderContents(h.music);
  const int writes = h.registry.writes;
  iTunes.onQuit = FakeProcessControl::OnQuit::Stays;

  request().ask(*this);

  EXPECT_EQ(h.reporter.messages,
            std::vector<std::string>{"iTunes did not quit. Nothing was changed."});
  EXPECT_EQ(folderContents(h.music), before);
  EXPECT_EQ(h.registry.writes, writes);
  EXPECT_EQ(iTunes.calls.back(), "ask to quit");
  // It was given the full minute, through the window.
  EXPECT_EQ(progress.waits.size(), 2u);
  EXPECT_FALSE(progress.showing());
}

TEST_P(EveryRequest, CancellingTheWaitChangesNothingAndSaysNothing) {
  request().prepare(*this);
  const std::vector<std::string> before = folderContents(h.music);
  progress.cancelWaiting = true;

  request().ask(*this);

  EXPECT_TRUE(h.reporter.messages.empty());
  EXPECT_EQ(folderContents(h.music), before);
  EXPECT_EQ(iTunes.calls, (std::vector<std::string>{"find iTunes.exe", "ask to quit"}));
  EXPECT_FALSE(progress.showing());
}

// What the user asked about is all that is quit: an iTunes started while the first one quit, or
// one that cannot be asked, leaves the files alone.
TEST_F(ITunesRestartTest, AnotherITunesOrOneThatCannotBeAskedChangesNothing) {
  select("Jazz");
  const std::vector<std::string> before = folderContents(h.music);
  const struct {
    const char* what;
    FakeProcessControl::OnQuit onQuit;
    std::string askFailure;
    std::string message;
  } cases[] = {
      {"another iTunes started meanwhile", FakeProcessControl::OnQuit::EndsButReturns, "",
       "iTunes is running. Close iTunes, then try again."},
      {"iTunes out of reach", FakeProcessControl::OnQuit::Ends, "it runs with other rights",
       "iTunes could not be asked to quit: it runs with other rights. Nothing was changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    h.reporter.messages.clear();
    iTunes.calls.clear();
    probe.running = true;
    iTunes.onQuit = c.onQuit;
    iTunes.askFailure = c.askFailure;
    EXPECT_EQ(f().MakeLibActive(nullptr), CommandOutcome::Failed);
    EXPECT_EQ(h.reporter.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(folderContents(h.music), before);
    EXPECT_TRUE(startedOn.empty());
  }
}

// The switch's own questions come after the iTunes question and before iTunes is asked to quit:
// No to one of them leaves iTunes running.
TEST_F(ITunesRestartTest, NoToTheSwitchsOwnQuestionLeavesITunesRunning) {
  select("Empty");
  const std::vector<std::string> before = folderContents(h.music);
  h.reporter.answers = {true, false};
  EXPECT_EQ(f().MakeLibActive(nullptr), CommandOutcome::Declined);
  ASSERT_EQ(h.reporter.questions.size(), 2u);
  EXPECT_EQ(h.reporter.questions[1].rfind("\"Empty\" holds no iTunes library yet.", 0), 0u);
  EXPECT_EQ(iTunes.calls, std::vector<std::string>{"find iTunes.exe"});
  EXPECT_EQ(folderContents(h.music), before);
  EXPECT_TRUE(probe.running);
}

// A switch that failed or was refused does not start iTunes; a failed start leaves the switch
// standing and says why in words.
TEST_F(ITunesRestartTest, OnlyAMadeSwitchStartsITunesAndAFailedStartLeavesItStanding) {
  select("Jazz");
  h.files.failOn("copyToNew", ".new", fs::Error::NoSpace, "No space left on device");
  const std::vector<std::string> before = folderContents(h.music);
  EXPECT_EQ(f().MakeLibActive(nullptr), CommandOutcome::Failed);
  ASSERT_EQ(h.reporter.messages.size(), 1u);
  EXPECT_EQ(folderContents(h.music), before);
  EXPECT_TRUE(startedOn.empty());
  EXPECT_FALSE(probe.running);  // quit, and left so

  h.files.faults.clear();
  h.reporter.messages.clear();
  iTunes.calls.clear();
  probe.running = true;
  iTunes.startFailure = "it is not installed (no program \"iTunes.exe\" is registered)";
  EXPECT_EQ(f().MakeLibActive(nullptr), CommandOutcome::Failed);
  EXPECT_EQ(h.reporter.messages,
            std::vector<std::string>{"\"Jazz\" is active, but iTunes could not be started: it "
                                     "is not installed (no program \"iTunes.exe\" is "
                                     "registered)."});
  EXPECT_EQ(iTunesLibrary(), libraryFileBytes("Jazz iTunes Library.itl"));
  EXPECT_EQ(h.storedText("Library Name"), "Jazz");
  EXPECT_EQ(f().globals().ActiveLib, h.slotOf("Jazz"));
}

// "Make library active" while iTunes does not run switches only; "Make active and start
// iTunes" starts iTunes after the switch, and on the active library only starts it, unless the
// save-back is ticked.
TEST_F(ITunesRestartTest, MakeActiveAndStartITunesWithoutITunesRunning) {
  probe.running = false;
  select("Jazz");
  EXPECT_EQ(f().MakeLibActive(nullptr), CommandOutcome::Done);
  EXPECT_EQ(iTunes.calls, (std::vector<std::string>{"find iTunes.exe", "find iTunes.exe"}));
  EXPECT_TRUE(h.reporter.questions.empty());

  iTunes.calls.clear();
  select("Rock");
  EXPECT_EQ(f().MakeActiveAndStartITunes(nullptr), CommandOutcome::Done);
  EXPECT_EQ(iTunes.calls, (std::vector<std::string>{"find iTunes.exe", "find iTunes.exe", kStart}));
  // Rock took the iTunes folder's files when Jazz was made active, and gives them back now.
  EXPECT_EQ(startedOn, std::vector<std::string>{libraryFileBytes("iTunes iTunes Library.itl")});
  EXPECT_TRUE(h.reporter.questions.empty());
  EXPECT_TRUE(progress.waitings.empty());

  // Rock is active: iTunes changed its library since, and is only started again.
  const struct {
    bool overwrite;
    const char* libraryAfter;  // Rock's own copy afterwards
  } cases[] = {{false, "Rock iTunes Library.itl"}, {true, "changed by iTunes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overwrite ? "with the save-back" : "without the save-back");
    probe.running = false;
    writeText(h.iTunes / "iTunes Library.itl", libraryFileBytes("changed by iTunes"));
    writeText(h.librariesRoot / "Rock" / "iTunes Library.itl",
              libraryFileBytes("Rock iTunes Library.itl"));
    if (f().CheckBox1->Checked() != c.overwrite) f().CheckBox1->userClick();
    iTunes.calls.clear();
    EXPECT_EQ(f().MakeActiveAndStartITunes(nullptr), CommandOutcome::Done);
    EXPECT_EQ(iTunesLibrary(), libraryFileBytes("changed by iTunes"));
    EXPECT_EQ(readText(h.librariesRoot / "Rock" / "iTunes Library.itl"),
              libraryFileBytes(c.libraryAfter));
    EXPECT_EQ(iTunes.calls.back(), kStart);
    EXPECT_EQ(startedOn.back(), libraryFileBytes("changed by iTunes"));
  }
  EXPECT_TRUE(h.reporter.messages.empty());
}

// What the window's entry points answer, for a caller such as the command line.
TEST_F(ITunesRestartTest, TheEntryPointsAnswerHowTheyEnded) {
  select("Jazz");
  h.reporter.answer = false;
  EXPECT_EQ(f().MakeActiveAndStartITunes(nullptr), CommandOutcome::Declined);
  progress.cancelWaiting = true;
  h.reporter.answer = true;
  EXPECT_EQ(f().MakeLibActive(nullptr), CommandOutcome::Declined);
  progress.cancelWaiting = false;
  iTunes.onQuit = FakeProcessControl::OnQuit::Stays;
  EXPECT_EQ(f().MakeActiveAndStartITunes(nullptr), CommandOutcome::Failed);
  iTunes.onQuit = FakeProcessControl::OnQuit::Ends;
  EXPECT_EQ(f().MakeActiveAndStartITunes(nullptr), CommandOutcome::Done);
  EXPECT_EQ(iTunesLibrary(), libraryFileBytes("Jazz iTunes Library.itl"));
  EXPECT_EQ(h.reporter.messages,
            std::vector<std::string>{"iTunes did not quit. Nothing was changed."});
}
