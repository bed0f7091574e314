/*
 * Drives the library list's right-click menu end to end through a test home `h` that builds three
 * library folders, stores "Lib 1" as active and starts the main form. The home's backend records
 * every popup menu in `menus`. Tests pick a menu item through `onPopupMenu` and work a modal
 * dialog through `onModal`, while the reporter, shell and trash record messages and calls or fail
 * on request. The tests check which items are greyed for each slot, where the mouse and the keys
 * open the menu, and renaming through the dialog. They also check removing after a question, with
 * the folder going to the Recycle Bin, and opening the folder and making a library active.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LibraryFiles.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "RenameLibName.h"
#include "controls/ControlBackend.h"

namespace stdfs = std::filesystem;

namespace {

// The empty strings at positions 7 and 9 stand where the separators are, so an item's index here
// is its position in the menu; the expected lists write those positions as "-", the form `shown`
// gives a separator.
const char* const kItems[] = {"&Make library active", "Make active and start &iTunes",
                              "Re&name library...", "&Remove library...",
                              "&Open library folder", "E&xport library...",
                              "Create desktop s&hortcut", "", "Add library from &folder...", "",
                              "&Undo last switch..."};
// Where the menu's items stand.
enum {
  kMakeActive,
  kMakeActiveAndStart,
  kRename,
  kRemove,
  kOpen,
  kExport,
  kShortcut,
  // These values skip the two separators, at 7 and 9.
  kAddFromFolder = 8,
  kUndo = 10
};

// Gives the same "(caption)" form that `shown` gives a disabled item, so expected and actual menus
// compare as plain strings.
std::string greyed(const char* caption) { return "(" + std::string(caption) + ")"; }
// Without a desktop to make shortcuts on (none is given here), that item is greyed.
const std::string kNoShortcut = greyed(kItems[kShortcut]);

// "Lib 1" (active), "Lib 2" and "Lib 3", each with the database files; two free slots.
struct LibraryMenuTest : ::testing::Test {
  // `h.start()` comes last, so the form starts with the three folders and the settings already in
  // place.
  void SetUp() override {
    for (const char* library : {"Lib 1", "Lib 2", "Lib 3"}) {
      std::vector<std::string> names(LibraryFiles.begin(), LibraryFiles.end());
      h.library(library, names);
    }
    h.iTunesFiles({LibraryFiles.begin(), LibraryFiles.end()});
    h.settings("Lib 1", true, false);
    h.start();
  }
  TForm1& f() { return h.form1(); }
  // The menu's items as "caption" or "(caption)" when greyed; "-" for the separator.
  std::vector<std::string> shown(const std::vector<TMenuItem>& items) {
    std::vector<std::string> out;
    for (const TMenuItem& i : items)
      out.push_back(i.separator ? "-" : i.enabled ? i.caption : "(" + i.caption + ")");
    return out;
  }
  // Right-clicks the slot's row and chooses the item.
  void choose(int slot, int item) {
    // The backend calls this when the menu pops up, and the index returned is the item chosen. It
    // is reset afterwards so that later menus in the same test choose nothing.
    h.backend.onPopupMenu = [item](const std::vector<TMenuItem>&) { return item; };
    // The click lands 5 pixels inside the row's top-left corner, so it falls on that row.
    const TRect row = f().LibGroup->RowRect(slot);
    f().LibGroup->userContextMenu(slot, row.left + 5, row.top + 5);
    h.backend.onPopupMenu = nullptr;
  }
  std::vector<std::string> slots() {
    std::vector<std::string> out;
    for (int i = 0; i < f().LibGroup->Count(); ++i) out.push_back(f().LibGroup->Item(i));
    return out;
  }

  MolvaneHome h;
};

// For each case the whole menu is compared, so a change in order, caption or enabled state of any
// item fails.
TEST_F(LibraryMenuTest, ItemsAreGreyedWhereTheyCannotApply) {
  const struct {
    const char* what;
    int slot;
    std::vector<std::string> items;
  } cases[] = {
      {"the active library", 0,
       {kItems[kMakeActive], kItems[kMakeActiveAndStart], kItems[kRename],
        greyed(kItems[kRemove]), kItems[kOpen], kItems[kExport], kNoShortcut, "-",
        kItems[kAddFromFolder], "-", greyed(kItems[kUndo])}},
      {"another library", 1,
       {kItems[kMakeActive], kItems[kMakeActiveAndStart], kItems[kRename], kItems[kRemove],
        kItems[kOpen], kItems[kExport], kNoShortcut, "-", kItems[kAddFromFolder], "-",
        greyed(kItems[kUndo])}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Case slot 0 stands for the active "Lib 1" and 1 for "Lib 2"; the real row comes from
    // `slotOf`.
    const int slot = h.slotOf(c.slot == 0 ? "Lib 1" : "Lib 2");
    // No `onPopupMenu` is set here, so nothing is chosen; only the last recorded menu is checked.
    f().LibGroup->userContextMenu(slot, 10, 40);
    ASSERT_FALSE(h.backend.menus.empty());
    EXPECT_EQ(shown(h.backend.menus.back().items), c.items);
  }
  // An empty slot: a right-click there returns the selection to the active slot, as a click
  // does, and the menu is the empty slot's.
  f().LibGroup->userContextMenu(4, 10, 120);
  EXPECT_EQ(f().LibGroup->ItemIndex(), h.slotOf("Lib 1"));
  // Adding from a folder needs no library selected.
  EXPECT_EQ(shown(h.backend.menus.back().items),
            (std::vector<std::string>{greyed(kItems[kMakeActive]),
                                      greyed(kItems[kMakeActiveAndStart]), greyed(kItems[kRename]),
                                      greyed(kItems[kRemove]), greyed(kItems[kOpen]),
                                      greyed(kItems[kExport]), kNoShortcut, "-",
                                      kItems[kAddFromFolder], "-", greyed(kItems[kUndo])}));
  // After a switch the undo applies, from any slot.
  choose(h.slotOf("Lib 2"), kMakeActive);
  EXPECT_EQ(h.storedText("Library Name"), "Lib 2");
  f().LibGroup->userContextMenu(h.slotOf("Lib 1"), 10, 40);
  // Undo is the menu's last item, so `back()` is its entry.
  EXPECT_EQ(shown(h.backend.menus.back().items).back(), kItems[kUndo]);
}

TEST_F(LibraryMenuTest, ARightClickSelectsTheSlotFirstAndTheKeysOpenItAtTheSelection) {
  const int slot = h.slotOf("Lib 3");
  // Runs while the menu is showing, so its checks see the state at popup time. Returning -1
  // chooses no item.
  h.backend.onPopupMenu = [this, slot](const std::vector<TMenuItem>&) {
    // The slot is selected and listed before the menu shows.
    EXPECT_EQ(f().LibGroup->ItemIndex(), slot);
    EXPECT_GT(f().CheckListBox1->Count(), 0);
    return -1;
  };
  const TRect row = f().LibGroup->RowRect(slot);
  f().LibGroup->userContextMenu(slot, row.left + 3, row.top + 4);
  ASSERT_EQ(h.backend.menus.size(), 1u);
  // Menus are recorded in window coordinates: the list's window origin plus the point clicked
  // within it.
  EXPECT_EQ(h.backend.menus[0].x, f().LibGroup->WindowLeft() + row.left + 3);
  EXPECT_EQ(h.backend.menus[0].y, f().LibGroup->WindowTop() + row.top + 4);
  // The Applications key alone gives the 2nd menu and Shift+F10 the 3rd; the count is 2 + 0, then
  // 2 + 1.
  for (const auto& key : {std::pair<std::uint16_t, TShiftState>{VK_APPS, 0}, {VK_F10, ssShift}}) {
    f().LibGroup->userKeyDown(key.first, key.second);
    ASSERT_EQ(h.backend.menus.size(), 2u + (key.first == VK_F10));
    // Over the selected row.
    EXPECT_GE(h.backend.menus.back().y, f().LibGroup->WindowTop() + row.top);
    EXPECT_LT(h.backend.menus.back().y, f().LibGroup->WindowTop() + row.top + row.height);
  }
  // The count stays 3.
  f().LibGroup->userKeyDown(VK_F10, 0);
  EXPECT_EQ(h.backend.menus.size(), 3u) << "F10 alone opens nothing";
}

TEST_F(LibraryMenuTest, RenameThroughTheDialogWithItsNameSelected) {
  const int slot = h.slotOf("Lib 1");
  std::vector<std::string> seen;
  // The whole dialog exchange happens inside this callback; `seen` gets one entry per dialog
  // shown, so a single entry proves the refused names did not reopen it.
  h.backend.onModal = [&](TForm& form) {
    auto& dialog = static_cast<TForm3&>(form);
    EXPECT_EQ(dialog.Caption(), "Rename library");
    seen.push_back(dialog.Edit1->Text() + (dialog.Edit1->AllSelected() ? " (selected)" : ""));
    EXPECT_EQ(dialog.ActiveControl(), dialog.Edit1);
    // Refused names keep the dialog open with the text; then a good one.
    for (const char* name : {"Lib 2", "lib 3", "con", "Lib\\\\1", "Good name"}) {
      dialog.Edit1->userSetText(name);
      dialog.Edit1->userKeyDown(VK_RETURN, 0);
    }
    EXPECT_FALSE(dialog.Showing());
  };
  f().LibGroup->userSelect(slot);
  f().LibGroup->userKeyDown(VK_F2, 0);
  EXPECT_EQ(seen, std::vector<std::string>{"Lib 1 (selected)"});
  ASSERT_EQ(h.reporter.messages.size(), 4u);
  EXPECT_EQ(h.reporter.messages[0], "There is already a library named \"Lib 2\".");
  // The message names the existing library as stored, "Lib 3", not as typed.
  EXPECT_EQ(h.reporter.messages[1], "There is already a library named \"Lib 3\".");
  EXPECT_TRUE(stdfs::is_directory(h.librariesRoot / "Good name"));
  EXPECT_FALSE(stdfs::exists(h.librariesRoot / "Lib 1"));
  EXPECT_EQ(h.storedText("Library Name"), "Good name");
  // The lamp stays beside the library it was beside, which stays selected.
  EXPECT_EQ(f().globals().ActiveLib, h.slotOf("Good name"));
  // The lamp's top is 48 + 24 × slot, e.g. slot 0 gives 48 and slot 2 gives 96.
  EXPECT_EQ(f().Image1->Top(), 48 + 24 * h.slotOf("Good name"));
  EXPECT_EQ(f().LibGroup->ItemIndex(), h.slotOf("Good name"));
  EXPECT_TRUE(f().globals().ActiveLibKnown);
}

TEST_F(LibraryMenuTest, EscapeOrClosingCancelsTheRename) {
  // Way 0 is Escape in the edit box, way 1 a click on `Button1`, way 2 closing the dialog; "Other"
  // is typed each time first.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    h.backend.onModal = [way](TForm& form) {
      auto& dialog = static_cast<TForm3&>(form);
      dialog.Edit1->userSetText("Other");
      if (way == 0) dialog.Edit1->userKeyDown(VK_ESCAPE, 0);
      else if (way == 1) dialog.Button1->userClick();
      else dialog.userClose();
    };
    choose(h.slotOf("Lib 2"), kRename);
    // All five slots are unchanged and nothing is reported.
    EXPECT_EQ(slots(), (std::vector<std::string>{"Lib 1", "Lib 2", "Lib 3", "<empty>", "<empty>"}));
    EXPECT_TRUE(h.reporter.messages.empty());
  }
}

TEST_F(LibraryMenuTest, RemoveAsksThenMovesTheFolderToTheBin) {
  // The active library is refused by the key with what to do instead.
  f().LibGroup->userSelect(h.slotOf("Lib 1"));
  // Only an information is shown; no question is asked for the active library.
  f().LibGroup->userKeyDown(VK_DELETE, 0);
  ASSERT_EQ(h.reporter.informations.size(), 1u);
  EXPECT_EQ(h.reporter.informations[0],
            "The library \"Lib 1\" is the active library and cannot be removed. Make another "
            "library active first.");
  EXPECT_TRUE(h.reporter.questions.empty());

  // No keeps it.
  f().LibGroup->userSelect(h.slotOf("Lib 2"));
  f().LibGroup->userKeyDown(VK_DELETE, 0);
  // The reporter answers no until `answer` is set, so the folder stays.
  ASSERT_EQ(h.reporter.questions.size(), 1u);
  EXPECT_EQ(h.reporter.questions[0],
            "Remove the library \"Lib 2\"? Its folder goes to the Recycle Bin, from where you can "
            "restore it.");
  EXPECT_TRUE(stdfs::is_directory(h.librariesRoot / "Lib 2"));

  // Yes moves it whole; the slots are scanned again and the lamp stays with "Lib 1".
  h.reporter.answer = true;
  choose(h.slotOf("Lib 2"), kRemove);
  EXPECT_FALSE(stdfs::exists(h.librariesRoot / "Lib 2"));
  // The whole folder arrived: the bin's copy holds as many files as `LibraryFiles`.
  EXPECT_EQ(MolvaneHome::namesIn(h.trash.bin() / "Lib 2").size(), LibraryFiles.size());
  // The slots are compacted, with "Lib 3" moving up to slot 1, and the lamp stays at slot 0 (top
  // 48) with "Lib 1".
  EXPECT_EQ(slots(), (std::vector<std::string>{"Lib 1", "Lib 3", "<empty>", "<empty>", "<empty>"}));
  EXPECT_EQ(f().globals().LibCount, 2);
  EXPECT_EQ(f().Image1->Top(), 48);

  // A move the system refuses says so and leaves the folder.
  h.trash.failure = "the drive has no Recycle Bin";
  choose(h.slotOf("Lib 3"), kRemove);
  ASSERT_EQ(h.reporter.messages.size(), 1u);
  EXPECT_EQ(h.reporter.messages[0],
            "The library \"Lib 3\" could not be moved to the Recycle Bin: the drive has no Recycle "
            "Bin. Its folder \"" + toShownPath(h.librariesRoot / "Lib 3") + "\" was left where it is.");
  EXPECT_TRUE(stdfs::is_directory(h.librariesRoot / "Lib 3"));
}

TEST_F(LibraryMenuTest, OpenFolderAndMakeActiveFromTheMenu) {
  choose(h.slotOf("Lib 3"), kOpen);
  ASSERT_EQ(h.shell.calls.size(), 1u);
  EXPECT_EQ(h.shell.calls[0].operation, "open");
  // The shell is given the program form of the path, while messages show `toShownPath`.
  EXPECT_EQ(h.shell.calls[0].file, toProgramPath(h.librariesRoot / "Lib 3"));
  h.shell.failure = "no program opens folders";
  choose(h.slotOf("Lib 3"), kOpen);
  ASSERT_EQ(h.reporter.messages.size(), 1u);
  EXPECT_EQ(h.reporter.messages[0], "Molvane could not open the library's folder \"" +
                                        toShownPath(h.librariesRoot / "Lib 3") +
                                        "\": no program opens folders.");
  // After the failed open, making the library active still works, and the lamp moves to its slot.
  choose(h.slotOf("Lib 3"), kMakeActive);
  EXPECT_EQ(h.storedText("Library Name"), "Lib 3");
  EXPECT_EQ(f().Image1->Top(), 48 + 24 * h.slotOf("Lib 3"));
}

}  // namespace
