// The command line's request run in the window, as the running copy runs one handed to it and
// a copy started for it runs its own; and the library menu's desktop shortcuts, through the
// window, following their library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CommandRequests.h"
#include "DatabaseFiles.h"
#include "FakeProcessControl.h"
#include "FakeProcessProbe.h"
#include "ITunesCheck.h"
#include "LibraryFiles.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "RenameLibName.h"
#include "ShortcutRecord.h"
#include "TextShortcuts.h"
#include "controls/TEdit.h"

namespace stdfs = std::filesystem;
using CommandLine::Request;

namespace {

// "Lib 1" (active, the iTunes folder holding its files) and "Kids", each with the database
// files, Kids's marked as its own; the options save back. iTunes is not running.
struct CommandRunTest : ::testing::Test {
  void SetUp() override {
    h.library("Lib 1", kDatabase);
    h.library("Kids");
    for (const std::string& file : kDatabase)
      writeText(h.librariesRoot / "Kids" / file, databaseFileBytes(file, "Kids " + file));
    h.iTunesFiles(kDatabase);
    h.settings("Lib 1", true, false);
    h.processes = &processes;
    h.programs = &iTunes;
    iTunes.onStart = [this] { startedOn.push_back(readText(h.iTunes / kDatabase[0])); };
    h.shortcuts = &desktop;
    stdfs::create_directories(desktopFolder);
    h.start();
  }
  TForm1& f() { return h.form1(); }
  int run(const Request& request) { return runCommand(h.app(), &f(), request); }
  std::string activeSlot() { return f().LibGroup->Item(f().globals().ActiveLib); }
  std::vector<std::string> music() { return folderContents(h.music); }

  MolvaneHome h;
  FakeProcessProbe processes;
  FakeProcessControl iTunes{processes};
  // What the iTunes folder's first database file held at each start of iTunes.
  std::vector<std::string> startedOn;
  stdfs::path desktopFolder = h.temp.path() / "Desktop";
  TextShortcuts desktop{h.files, toProgramPath(desktopFolder)};
};

TEST_F(CommandRunTest, MakesTheNamedLibraryActiveAsTheButtonDoes) {
  // Found as Windows compares names.
  EXPECT_EQ(run(activate("KIDS")), CommandLine::kDone);
  EXPECT_EQ(activeSlot(), "Kids");
  EXPECT_EQ(f().LibGroup->ItemIndex(), h.slotOf("Kids"));
  EXPECT_EQ(h.storedText("Library Name"), "Kids");
  EXPECT_EQ(readText(h.iTunes / kDatabase[0]),
            databaseFileBytes(kDatabase[0], "Kids " + kDatabase[0]));
  EXPECT_TRUE(h.reporter.messages.empty());
  // The file list shows the library made active, as after a click on its slot.
  EXPECT_EQ(f().CheckListBox1->Count(), static_cast<int>(kDatabase.size()));
}

TEST_F(CommandRunTest, AnUnknownLibrarySaysSoAndChangesNothing) {
  const std::vector<std::string> before = music();
  EXPECT_EQ(run(activate("Party")), CommandLine::kNotDone);
  EXPECT_EQ(h.reporter.messages, std::vector<std::string>{"There is no library named \"Party\"."});
  EXPECT_EQ(music(), before);
  EXPECT_EQ(activeSlot(), "Lib 1");
  EXPECT_EQ(h.storedText("Library Name"), "Lib 1");
}

TEST_F(CommandRunTest, ARefusedSwitchIsShownAndAnswersNotDone) {
  h.programs = nullptr;  // iTunes can be neither quit nor started from here
  h.restart();
  processes.running = true;
  const std::vector<std::string> before = music();
  EXPECT_EQ(run(activate("Kids", true)), CommandLine::kNotDone);
  EXPECT_EQ(h.reporter.messages, std::vector<std::string>{kITunesRunningMessage});
  EXPECT_EQ(music(), before);
  EXPECT_EQ(activeSlot(), "Lib 1");
}

// /start-itunes with iTunes running: the window's question, then quit, switch and start, as
// "Make active and start iTunes" does; No, or a start that fails, answers NotDone.
TEST_F(CommandRunTest, StartITunesQuitsItSwitchesAndStartsItAgain) {
  processes.running = true;
  const std::vector<std::string> before = music();
  h.reporter.answer = false;
  EXPECT_EQ(run(activate("Kids", true)), CommandLine::kNotDone);
  EXPECT_EQ(h.reporter.questions,
            std::vector<std::string>{"iTunes is running. Quit iTunes, make \"Kids\" active, and "
                                     "start iTunes again?"});
  EXPECT_EQ(music(), before);
  EXPECT_EQ(activeSlot(), "Lib 1");
  EXPECT_TRUE(startedOn.empty());

  h.reporter.answer = true;
  EXPECT_EQ(run(activate("Kids", true)), CommandLine::kDone);
  EXPECT_EQ(activeSlot(), "Kids");
  EXPECT_TRUE(processes.running) << "iTunes was not started again";
  EXPECT_EQ(startedOn, std::vector<std::string>{libraryFileBytes("Kids " + kDatabase[0])});

  // The switch stands when iTunes cannot be started, and the command says it did not all.
  processes.running = false;
  iTunes.startFailure = "iTunes is not installed";
  EXPECT_EQ(run(activate("Lib 1", true)), CommandLine::kNotDone);
  EXPECT_EQ(activeSlot(), "Lib 1");
  EXPECT_EQ(h.storedText("Library Name"), "Lib 1");
  ASSERT_FALSE(h.reporter.messages.empty());
  EXPECT_NE(h.reporter.messages.back().find("iTunes could not be started: iTunes is not installed"),
            std::string::npos)
      << h.reporter.messages.back();
}

// A question the switch asks is asked as in the window; No changes nothing.
TEST_F(CommandRunTest, NoToTheSwitchsQuestionAnswersNotDone) {
  h.library("Empty");
  h.restart();
  const std::vector<std::string> before = music();
  h.reporter.answer = false;
  EXPECT_EQ(run(activate("Empty")), CommandLine::kNotDone);
  ASSERT_EQ(h.reporter.questions.size(), 1u);
  EXPECT_EQ(music(), before);
  h.reporter.answer = true;
  EXPECT_EQ(run(activate("Empty")), CommandLine::kDone);
  EXPECT_EQ(activeSlot(), "Empty");
}

// While the user is in the middle of something (a question, a dialog), a command is not run.
TEST_F(CommandRunTest, WaitsForNothingWhileTheWindowIsBusy) {
  int answered = -100;
  h.backend.onModal = [&](TForm& form) {
    answered = run(activate("Kids"));
    static_cast<TForm3&>(form).Button1->userClick();
  };
  f().LibGroup->userSelect(h.slotOf("Kids"));
  f().LibGroup->userKeyDown(VK_F2, 0);
  EXPECT_EQ(answered, CommandLine::kBusy);
  EXPECT_EQ(activeSlot(), "Lib 1");
  // Inside a handler (a menu open) too.
  h.backend.onPopupMenu = [&](const std::vector<TMenuItem>&) {
    answered = run(activate("Kids"));
    return -1;
  };
  f().LibGroup->userContextMenu(h.slotOf("Kids"), 10, 40);
  EXPECT_EQ(answered, CommandLine::kBusy);
  EXPECT_EQ(activeSlot(), "Lib 1");
  // Not there yet: the window is still being made.
  EXPECT_EQ(runCommand(h.app(), nullptr, activate("Kids")), CommandLine::kBusy);
}

// What the running copy answers a later start: its window in front, the request run.
TEST_F(CommandRunTest, AHandedRequestIsRunAndAnswered) {
  const int fronted = h.backend.timesBroughtToFront[&f()];
  f().Show();
  EXPECT_EQ(answerHandedRequest(h.app(), &f(), CommandLine::encode(activate("Kids", true))),
            CommandLine::kDone);
  EXPECT_EQ(activeSlot(), "Kids");
  EXPECT_EQ(startedOn, std::vector<std::string>{libraryFileBytes("Kids " + kDatabase[0])});
  EXPECT_GT(h.backend.timesBroughtToFront[&f()], fronted);
  EXPECT_EQ(answerHandedRequest(h.app(), &f(), CommandLine::encode(Request{})), CommandLine::kDone);
  EXPECT_EQ(answerHandedRequest(h.app(), &f(), "activate\tKids\tplease"),
            CommandLine::kBadCommandLine);
  EXPECT_EQ(activeSlot(), "Kids");
}

TEST_F(CommandRunTest, TheMenuMakesADesktopShortcutThatRunsTheCommand) {
  h.backend.onPopupMenu = [](const std::vector<TMenuItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].caption == "Create desktop s&hortcut" && items[i].enabled)
        return static_cast<int>(i);
    return -1;
  };
  f().LibGroup->userContextMenu(h.slotOf("Kids"), 10, 40);
  const stdfs::path made = desktopFolder / "iTunes (Kids).shortcut";
  ASSERT_TRUE(stdfs::exists(made));
  EXPECT_EQ(readText(made),
            TextShortcuts::text("iTunes (Kids)", {"/activate", "Kids", "/start-itunes"}));
  EXPECT_EQ(h.reporter.informations,
            std::vector<std::string>{"The shortcut \"iTunes (Kids)\" is on your desktop. It makes "
                                     "\"Kids\" the active library and starts iTunes."});
  // What it would run.
  std::vector<std::string> arguments = {"/activate", "Kids", "/start-itunes"};
  EXPECT_EQ(run(CommandLine::parse(arguments)), CommandLine::kDone);
  EXPECT_EQ(activeSlot(), "Kids");
  EXPECT_EQ(startedOn.size(), 1u) << "the shortcut starts iTunes";
}

TEST_F(CommandRunTest, WithoutADesktopTheMenuItemIsGreyed) {
  h.shortcuts = nullptr;
  h.restart();
  f().LibGroup->userContextMenu(h.slotOf("Kids"), 10, 40);
  bool found = false;
  for (const TMenuItem& item : h.backend.menus.back().items)
    if (item.caption == "Create desktop s&hortcut") {
      found = true;
      EXPECT_FALSE(item.enabled);
    }
  EXPECT_TRUE(found);
}

// Renamed in the dialog, the library's shortcut follows; removed, it goes; a shortcut of a
// library that is no more says so when used, and changes nothing.
TEST_F(CommandRunTest, ShortcutsFollowTheirLibraryThroughTheWindow) {
  f().LibGroup->userSelect(h.slotOf("Kids"));
  f().CreateShortcut(nullptr);
  h.backend.onModal = [](TForm& form) {
    auto& dialog = static_cast<TForm3&>(form);
    dialog.Edit1->userSetText("Children");
    dialog.Edit1->userKeyDown(VK_RETURN, 0);
  };
  f().LibGroup->userKeyDown(VK_F2, 0);
  EXPECT_TRUE(h.reporter.messages.empty()) << h.reporter.messages.front();
  EXPECT_EQ(MolvaneHome::namesIn(desktopFolder),
            std::vector<std::string>{"iTunes (Children).shortcut"});
  EXPECT_EQ(readText(desktopFolder / "iTunes (Children).shortcut"),
            TextShortcuts::text("iTunes (Children)", {"/activate", "Children", "/start-itunes"}));

  // A shortcut left for a library that is gone (made by an older list, or the folder removed
  // by hand).
  writeText(desktopFolder / "iTunes (Gone).shortcut", "left behind");
  const std::vector<std::string> before = music();
  EXPECT_EQ(run(activate("Gone", true)), CommandLine::kNotDone);
  EXPECT_EQ(h.reporter.messages.back(), "There is no library named \"Gone\".");
  EXPECT_EQ(music(), before);

  h.reporter.answer = true;
  f().LibGroup->userSelect(h.slotOf("Children"));
  f().LibGroup->userKeyDown(VK_DELETE, 0);
  EXPECT_FALSE(stdfs::exists(h.librariesRoot / "Children"));
  EXPECT_EQ(MolvaneHome::namesIn(desktopFolder),
            std::vector<std::string>{"iTunes (Gone).shortcut"});
  const ShortcutRecord::Reading listed = ShortcutRecord(h.files, toProgramPath(h.music)).read();
  EXPECT_TRUE(listed.ok());
  EXPECT_TRUE(listed.entries.empty());
}

}  // namespace
