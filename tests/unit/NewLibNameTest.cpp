/*
 * Drives the new-library name dialog through the real main window on a temporary home. It covers
 * when the dialog is made and shown, which typed names it accepts or refuses and why, and how
 * Enter, Cancel and the close box behave. It also covers where the dialog is placed and that it
 * stops at five libraries. The NameDialog fixture starts a program with "Rock" and "Jazz.ab" and
 * wraps the user's actions: open clicks "Add library", type sets the edit box, press sends a key.
 * The backend's record of how often each form was shown is how tests tell whether, and how many
 * times, the dialog appeared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DatabaseFiles.h"
#include "LibraryNames.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "NewLibName.h"
#include "TempDir.h"

namespace {

// A running program with two libraries, "Rock" (active) and "Jazz.ab", and the name dialog.
struct NameDialog : ::testing::Test {
  MolvaneHome h;

  void SetUp() override {
    h.library("Rock");
    h.library("Jazz.ab");
    h.settings("Rock", false, false);
    h.start();
    // A failed assertion in SetUp stops the test, so no test runs on a home that did not list both
    // libraries.
    ASSERT_EQ(h.form1().globals().LibCount, 2);
  }

  TForm1& main() { return h.form1(); }
  TForm2& dialog() { return h.form2(); }
  void open() { main().Button1->userClick(); }
  void type(const std::string& text) { dialog().Edit1->userSetText(text); }
  // A shift state of 0 means no modifier is held.
  void press(std::uint16_t key, TShiftState shift = 0) { dialog().Edit1->userKeyDown(key, shift); }
  // Reads every slot of the group, including those past LibCount, so tests can see what the newly
  // filled slots hold.
  std::vector<std::string> slots() {
    std::vector<std::string> out;
    for (int i = 0; i < main().LibGroup->Count(); ++i) out.push_back(main().LibGroup->Item(i));
    return out;
  }
  int timesShown() { return h.backend.timesShown[&dialog()]; }
  TRect rectOf(const TForm& form) { return h.backend.outerRect(form); }
};

// As the program's entry starts it: the name dialog is made by the first "Add library", once,
// and then opens as it does when made at start-up.
TEST(NameDialogMadeWhenFirstNeeded, TheFirstAddLibraryMakesItAndLaterOnesReuseIt) {
  MolvaneHome h;
  h.library("Rock");
  h.settings("Rock", false, false);
  h.nameDialogAtStart = false;
  h.start();
  // Picks out the name dialogs among all forms the backend has recorded as shown. The const_cast
  // is needed because the recorded keys are const, and dynamic_cast filters to TForm2.
  auto dialogs = [&] {
    std::vector<TForm2*> made;
    for (const auto& [form, times] : h.backend.timesShown)
      if (auto* d = dynamic_cast<TForm2*>(const_cast<TForm*>(form))) made.push_back(d);
    return made;
  };
  // Running the application first lets all start-up work finish, so an empty result below means
  // start-up itself made no dialog.
  h.app().Run();
  ASSERT_TRUE(dialogs().empty()) << "shown before it was asked for";

  h.form1().Button1->userClick();
  ASSERT_EQ(dialogs().size(), 1u);
  TForm2& dialog = *dialogs().front();
  EXPECT_TRUE(dialog.Showing());
  EXPECT_EQ(dialog.ActiveControl(), dialog.Edit1);
  dialog.Edit1->userSetText("Jazz");
  dialog.Edit1->userKeyDown(VK_RETURN, 0);
  EXPECT_FALSE(dialog.Showing());
  EXPECT_EQ(h.form1().LibGroup->Item(1), "Jazz");

  h.form1().Button1->userClick();
  // The same pointer as before shows the second click reused the first dialog rather than making
  // another.
  EXPECT_EQ(dialogs(), std::vector<TForm2*>{&dialog});
  EXPECT_TRUE(dialog.Showing());
  EXPECT_TRUE(h.reporter.messages.empty());
}

// A folder brought in before "Add library" was ever clicked, from the menu's picker or by a
// drop, makes the name dialog as that first click would, with the folder's name in it.
TEST(NameDialogMadeWhenFirstNeeded, AFolderBroughtInMakesItToo) {
  // Each way of bringing a folder in gets a home of its own, so the two runs cannot share a
  // dialog.
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "chosen in the picker");
    MolvaneHome h;
    h.library("Rock");
    h.settings("Rock", false, false);
    const std::filesystem::path chooser = h.temp.path() / "Elsewhere" / "Old Library";
    std::filesystem::create_directories(chooser);
    writeText(chooser / "iTunes Library.itl", libraryFileBytes("the chooser's library"));
    h.nameDialogAtStart = false;
    h.start();
    h.app().Run();
    if (dropped) {
      h.form1().userDropFiles({toProgramPath(chooser)});
    } else {
      // The picker stub ignores its two arguments and always answers with the prepared folder.
      h.backend.onChooseFolder = [&](const std::string&, const std::string&) {
        return toProgramPath(chooser);
      };
      // Calls the menu handler directly, with no sender, as the menu would.
      h.form1().AddLibFromFolder(nullptr);
    }
    std::vector<TForm2*> made;
    for (const auto& [form, times] : h.backend.timesShown)
      if (auto* d = dynamic_cast<TForm2*>(const_cast<TForm*>(form))) made.push_back(d);
    ASSERT_EQ(made.size(), 1u) << "no name dialog came";
    EXPECT_TRUE(made.front()->Showing());
    // The dialog proposes the folder's last path component, "Old Library", as the library's name.
    EXPECT_EQ(made.front()->Edit1->Text(), "Old Library");
    EXPECT_EQ(made.front()->SourceFolder(), toProgramPath(chooser));
    EXPECT_TRUE(h.reporter.messages.empty());
    EXPECT_TRUE(h.reporter.informations.empty());
  }
}

struct NameCase {
  std::string name;
  // Empty: accepted. Otherwise a piece of the message that tells why it was refused.
  std::string refusedFor;
};

// The names as the user types them, each into a fresh program with "Rock" and "Jazz.ab".
std::vector<NameCase> nameCases(std::size_t librariesRootLength) {
  // The longest path a library receives is its folder + "\" + "iTunes Library Genius.itdb".
  const std::size_t room = 259 - 1 - std::string("iTunes Library Genius.itdb").size();
  // With the numbers above, room is 259 - 1 - 26 = 232. Subtracting the root's length and one more
  // character for the separator gives the longest accepted name; a root of 40 characters allows
  // 191.
  const std::size_t longestName = room - librariesRootLength - 1;
  return {
      {"Blues", ""},
      {"Rock 2", ""},
      {"Live.cd", ""},
      {"a.b.c", ""},
      {"x", ""},
      {"COM0", ""},
      {"Con Air", ""},
      {"Lib 1", ""},
      {"Caf\xC3\xA9", ""},
      {std::string(longestName, 'n'), ""},
      {std::string(longestName + 1, 'n'), "would be longer than the system allows"},
      {"", "cannot be empty"},
      {"   ", "cannot be empty"},
      {" Blues", "cannot begin with a space"},
      {"Blues ", "cannot end with a space"},
      {"Blues.", "cannot end with \".\""},
      {"Rock\\Pop", "cannot contain \"\\\""},
      {"Rock/Pop", "cannot contain \"/\""},
      {"a<b", "cannot contain \"<\""},
      {"a>b", "cannot contain \">\""},
      {"a:b", "cannot contain \":\""},
      {"say \"hi\"", "cannot contain quotation marks"},
      {"a|b", "cannot contain \"|\""},
      {"why?", "cannot contain \"?\""},
      {"all*", "cannot contain \"*\""},
      {"tab\there", "control characters"},
      {"line\nbreak", "control characters"},
      {".", "cannot begin with \".\""},
      {"..", "cannot begin with \".\""},
      {".hidden", "cannot begin with \".\""},
      {"Rock.2008", "cannot end with \".2008\""},
      {"Mix.mp3", "cannot end with \".mp3\""},
      {"CON", "Windows keeps the name \"CON\" for a device"},
      {"con.txt", "Windows keeps the name \"con\" for a device"},
      {"Lpt9", "for a device"},
      {"nul.a", "for a device"},
      {"Rock", "already a library named \"Rock\""},
      {"rOCK", "already a library named \"Rock\""},
      {"JAZZ.AB", "already a library named \"Jazz.ab\""},
  };
}

}  // namespace

TEST(NameDialogNames, AreAcceptedOrRefusedWithTheirReason) {
  // Only string lengths depend on the root, not the number of cases, so a root length of 0 is
  // enough to count them.
  const std::size_t count = nameCases(0).size();
  for (std::size_t i = 0; i < count; ++i) {
    MolvaneHome fresh;
    // The longest names depend on this home's path.
    const NameCase c = nameCases(toProgramPath(fresh.librariesRoot).size())[i];
    SCOPED_TRACE("name \"" + c.name + "\"");
    fresh.library("Rock");
    fresh.library("Jazz.ab");
    fresh.settings("Rock", false, false);
    fresh.start();
    TForm1& f1 = fresh.form1();
    TForm2& f2 = fresh.form2();
    const auto rootBefore = MolvaneHome::namesIn(fresh.librariesRoot);

    f1.Button1->userClick();
    f2.Edit1->userSetText(c.name);
    f2.Edit1->userKeyDown(VK_RETURN, 0);

    if (c.refusedFor.empty()) {
      EXPECT_TRUE(fresh.reporter.messages.empty())
          << (fresh.reporter.messages.empty() ? "" : fresh.reporter.messages[0]);
      EXPECT_EQ(f1.globals().LibCount, 3);
      // Slots 0 and 1 hold the two starting libraries, so an accepted name fills slot 2.
      EXPECT_EQ(f1.LibGroup->Item(2), c.name);
      EXPECT_TRUE(std::filesystem::is_directory(fresh.librariesRoot / c.name));
      EXPECT_FALSE(f2.Showing());
      // After accepting, the dialog hides and clears its text, ready for the next library.
      EXPECT_EQ(f2.Edit1->Text(), "");
      // What the program accepts, the next start lists.
      EXPECT_TRUE(LibraryNames::isLibraryEntry(c.name));
    } else {
      ASSERT_EQ(fresh.reporter.messages.size(), 1u);
      const std::string& shown = fresh.reporter.messages[0];
      EXPECT_NE(shown.find(c.refusedFor), std::string::npos) << shown;
      // Every refusal is shown as exactly one message, and it ends with a full stop.
      EXPECT_EQ(shown.back(), '.');
      EXPECT_EQ(f1.globals().LibCount, 2);
      // An unfilled slot reads "<empty>", so a refused name must leave no trace in the list.
      EXPECT_EQ(f1.LibGroup->Item(2), "<empty>");
      EXPECT_EQ(MolvaneHome::namesIn(fresh.librariesRoot), rootBefore);
      EXPECT_TRUE(f2.Showing());
      // A refused name stays in the box so the user can correct it.
      EXPECT_EQ(f2.Edit1->Text(), c.name);
    }
  }
}

// "Blues" is created after start-up, so the list of known libraries lacks it while its folder
// exists. The name is refused with a message about the folder, and the file already in it stays
// untouched.
TEST_F(NameDialog, AFolderMadeSinceStartUpIsNotTakenOver) {
  h.library("Blues", {"keep.mp3"});
  open();
  type("Blues");
  press(VK_RETURN);
  ASSERT_EQ(h.reporter.messages.size(), 1u);
  EXPECT_NE(h.reporter.messages[0].find("The folder \"" + toShownPath(h.librariesRoot) +
                                        "\" already holds a folder or file named \"Blues\""),
            std::string::npos)
      << h.reporter.messages[0];
  EXPECT_EQ(h.form1().globals().LibCount, 2);
  EXPECT_EQ(MolvaneHome::namesIn(h.librariesRoot / "Blues"), std::vector<std::string>{"keep.mp3"});
  EXPECT_TRUE(dialog().Showing());
}

// Uses a home of its own with five libraries rather than the fixture's two. At five, "Add library"
// never shows the dialog, not even once.
TEST_F(NameDialog, DoesNotOpenWithFiveLibraries) {
  MolvaneHome full;
  for (const char* name : {"A", "B", "C", "D", "E"}) full.library(name);
  full.start();
  ASSERT_EQ(full.form1().globals().LibCount, 5);
  full.form1().Button1->userClick();
  EXPECT_FALSE(full.form2().Showing());
  EXPECT_EQ(full.backend.timesShown[&full.form2()], 0);
}

// Two starting libraries plus these three makes five. The sixth "Add library" is then ignored, and
// the show count does not change.
TEST_F(NameDialog, FifthLibraryIsTheLastTheDialogAsksFor) {
  for (const char* name : {"C", "D", "E"}) {
    open();
    type(name);
    press(VK_RETURN);
  }
  const auto filled = slots();
  EXPECT_EQ(std::vector<std::string>(filled.begin() + 2, filled.end()),
            (std::vector<std::string>{"C", "D", "E"}));
  const int shown = timesShown();
  open();
  EXPECT_FALSE(dialog().Showing());
  EXPECT_EQ(timesShown(), shown);
}

// A second click while the dialog is showing neither shows it again nor moves it back to the
// centre. The half-typed text survives.
TEST_F(NameDialog, AnotherAddLibraryWhileShowingDoesNothing) {
  open();
  ASSERT_TRUE(dialog().Showing());
  h.backend.moveForm(dialog(), 5, 6);  // the user moved it
  type("Blu");
  open();
  EXPECT_EQ(timesShown(), 1);  // not brought to the front again
  EXPECT_EQ(rectOf(dialog()).left, 5);
  EXPECT_EQ(rectOf(dialog()).top, 6);
  EXPECT_EQ(dialog().Edit1->Text(), "Blu");
}

TEST_F(NameDialog, FirstOpeningCentresOverTheMainWindowAndFocusesTheEditBox) {
  // The headless desktop is 1024 x 768; the main window (356 x 287) sits centred on it at
  // 334, 240, and the dialog is 303 x 69: 334 + 53 / 2 = 360, 240 + 218 / 2 = 349.
  ASSERT_EQ(rectOf(main()).left, 334);
  ASSERT_EQ(rectOf(main()).top, 240);
  open();
  EXPECT_EQ(rectOf(dialog()).left, 360);
  EXPECT_EQ(rectOf(dialog()).top, 349);
  EXPECT_EQ(dialog().ActiveControl(), dialog().Edit1);
}

TEST_F(NameDialog, ANegativeCoordinateBecomesZero) {
  h.backend.moveForm(main(), -30, -100);
  open();
  EXPECT_EQ(rectOf(dialog()).left, 0);  // -30 + 26
  EXPECT_EQ(rectOf(dialog()).top, 9);   // -100 + 109
}

TEST(NameDialogCentring, HalvesAreRoundedTowardZero) {
  struct Case {
    TRect owner, dialog;
    int left, top;
  } cases[] = {
      {{100, 100, 300, 50}, {0, 0, 303, 69}, 99, 91},  // -3/2 = -1, -19/2 = -9
      {{100, 100, 306, 80}, {0, 0, 303, 69}, 101, 105},
      {{0, 0, 100, 50}, {7, 8, 303, 69}, 0, 0},
      {{-500, 40, 356, 287}, {0, 0, 303, 69}, 0, 149},
  };
  // In the first case, 100 + (300 - 303) / 2 = 99 and 100 + (50 - 69) / 2 = 91. In the third case,
  // 0 + (100 - 303) / 2 = -101 is raised to 0. In the fourth, -500 + 26 = -474 becomes 0, while
  // the top is 40 + 109 = 149. Only the dialog's width and height are used, so its own left and
  // top of 7 and 8 are ignored.
  for (const Case& c : cases) {
    const TRect r = TForm2::centredOver(c.owner, c.dialog);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.width, c.dialog.width);
    EXPECT_EQ(r.height, c.dialog.height);
  }
}

// Only the first opening centres the dialog. Moving the main window afterwards does not move it
// back, and the focus stays on the Cancel button that was clicked last.
TEST_F(NameDialog, LaterOpeningsKeepPositionAndFocus) {
  open();
  h.backend.moveForm(dialog(), 10, 20);  // the user moved it
  dialog().Button1->userClick();         // "Cancel" with the mouse
  EXPECT_FALSE(dialog().Showing());
  h.backend.moveForm(main(), 0, 0);
  open();
  EXPECT_EQ(timesShown(), 2);
  EXPECT_EQ(rectOf(dialog()).left, 10);
  EXPECT_EQ(rectOf(dialog()).top, 20);
  EXPECT_EQ(dialog().ActiveControl(), dialog().Button1);
}

// Cancel clears the text, unlike the close box, so the next opening starts empty.
TEST_F(NameDialog, CancelClearsAndHidesAndAddsNothing) {
  open();
  type("Blues");
  dialog().Button1->userClick();
  EXPECT_FALSE(dialog().Showing());
  EXPECT_EQ(dialog().Edit1->Text(), "");
  EXPECT_EQ(h.form1().globals().LibCount, 2);
  EXPECT_FALSE(std::filesystem::exists(h.librariesRoot / "Blues"));
  open();
  EXPECT_EQ(dialog().Edit1->Text(), "");
}

// The close box only hides the dialog: it neither quits the program nor clears the text. Enter
// after reopening still accepts the kept name.
TEST_F(NameDialog, TheCloseBoxHidesAndKeepsTheText) {
  open();
  type("Blues");
  dialog().userClose();
  EXPECT_FALSE(dialog().Showing());
  EXPECT_FALSE(h.backend.quitRequested);
  EXPECT_EQ(h.form1().globals().LibCount, 2);
  open();
  EXPECT_TRUE(dialog().Showing());
  EXPECT_EQ(dialog().Edit1->Text(), "Blues");
  press(VK_RETURN);
  EXPECT_EQ(slots()[2], "Blues");
  EXPECT_TRUE(std::filesystem::is_directory(h.librariesRoot / "Blues"));
}

// None of the four keys accepts, with or without Ctrl. Enter accepts whatever modifiers are held,
// each time filling the next slot.
TEST_F(NameDialog, OnlyEnterAcceptsAndAnyModifierWillDo) {
  open();
  type("Blues");
  for (std::uint16_t key : {VK_ESCAPE, VK_SPACE, std::uint16_t('A'), std::uint16_t(9)}) {
    press(key);
    press(key, ssCtrl);
  }
  EXPECT_TRUE(dialog().Showing());
  EXPECT_EQ(dialog().Edit1->Text(), "Blues");
  EXPECT_EQ(h.form1().globals().LibCount, 2);

  const TShiftState modifiers[] = {ssShift, ssCtrl, static_cast<TShiftState>(ssShift | ssAlt)};
  const char* names[] = {"S", "C", "SA"};
  for (int i = 0; i < 3; ++i) {
    open();
    type(names[i]);
    press(VK_RETURN, modifiers[i]);
    EXPECT_FALSE(dialog().Showing()) << names[i];
  }
  const auto filled = slots();
  EXPECT_EQ(std::vector<std::string>(filled.begin() + 2, filled.end()),
            (std::vector<std::string>{"S", "C", "SA"}));
  EXPECT_TRUE(h.reporter.messages.empty());
}

// The dialog does not block the main window. A selection made while it is open survives the
// dialog's acceptance of a new library.
TEST_F(NameDialog, TheMainWindowStaysUsableWhileTheDialogIsOpen) {
  open();
  type("Blues");
  main().LibGroup->userSelect(1);
  EXPECT_EQ(main().LibGroup->ItemIndex(), 1);
  EXPECT_TRUE(dialog().Showing());
  press(VK_RETURN);
  EXPECT_EQ(main().LibGroup->ItemIndex(), 1);  // the selection stays where the user put it
  EXPECT_EQ(slots()[2], "Blues");
}
