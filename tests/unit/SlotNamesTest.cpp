#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibraryFiles.h"
#include "LibraryLists.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "NewLibName.h"
#include "RenameLibName.h"
#include "controls/ControlBackend.h"

namespace {

// What a screen reader hears of the library slots, which only the lamp shows to the eye: the
// active library says so, a slot without a library is no library. "Jazz" (active), "Lib 1" and
// "Rock", each with the database files.
struct SlotNamesTest : ::testing::Test {
  void SetUp() override {
    const std::vector<std::string> database(LibraryFiles.begin(), LibraryFiles.end());
    for (const char* library : {"Jazz", "Lib 1", "Rock"}) h.library(library, database);
    h.iTunesFiles(database);
    h.settings("Jazz", false, false);
    h.reporter.answer = true;
    h.start();
  }
  TForm1& f() { return h.form1(); }
  std::vector<std::string> spoken() {
    std::vector<std::string> out;
    for (int i = 0; i < f().LibGroup->Count(); ++i) out.push_back(f().LibGroup->ItemAccessibleName(i));
    return out;
  }
  // The slots' names as the user sees them, the one beside the lamp marked active; the slots
  // past the libraries empty.
  std::vector<std::string> expected(const std::vector<std::string>& libraries, const std::string& active) {
    std::vector<std::string> out;
    for (const std::string& l : libraries) out.push_back(l == active ? l + ", active" : l);
    while (out.size() < 5) out.push_back("Empty slot");
    return out;
  }
  int lampSlot() { return LibraryLists::indicatorSlot(f().Image1->Top()); }
  // Chooses the item of that caption from the slot's context menu.
  void menu(int slot, const std::string& caption) {
    h.backend.onPopupMenu = [caption](const std::vector<TMenuItem>& items) {
      for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].caption == caption) return static_cast<int>(i);
      ADD_FAILURE() << "no menu item " << caption;
      return -1;
    };
    f().LibGroup->userContextMenu(slot, 10, 10);
    h.backend.onPopupMenu = nullptr;
  }

  MolvaneHome h;
};

TEST_F(SlotNamesTest, TheActiveLibrarySaysSoWhereverTheLampMoves) {
  ASSERT_EQ(h.slotOf("Jazz"), 0);
  EXPECT_EQ(spoken(), expected({"Jazz", "Lib 1", "Rock"}, "Jazz")) << "at start-up";

  f().LibGroup->userSelect(h.slotOf("Rock"));
  f().Button2->userClick();
  ASSERT_EQ(lampSlot(), h.slotOf("Rock"));
  EXPECT_EQ(spoken(), expected({"Jazz", "Lib 1", "Rock"}, "Rock")) << "after a switch";

  menu(h.slotOf("Rock"), "&Undo last switch...");
  ASSERT_EQ(lampSlot(), h.slotOf("Jazz"));
  EXPECT_EQ(spoken(), expected({"Jazz", "Lib 1", "Rock"}, "Jazz")) << "after the switch was undone";

  // Renamed, the active library takes another place among the slots, and the lamp with it.
  h.backend.onModal = [](TForm& form) {
    auto& dialog = static_cast<TForm3&>(form);
    dialog.Edit1->userSetText("Swing");
    dialog.Edit1->userKeyDown(VK_RETURN, 0);
  };
  f().LibGroup->userSelect(h.slotOf("Jazz"));
  f().LibGroup->userKeyDown(VK_F2, 0);
  h.backend.onModal = nullptr;
  ASSERT_EQ(lampSlot(), h.slotOf("Swing"));
  EXPECT_EQ(spoken(), expected({"Lib 1", "Rock", "Swing"}, "Swing")) << "after a rename";

  f().LibGroup->userSelect(h.slotOf("Lib 1"));
  f().LibGroup->userKeyDown(VK_DELETE, 0);
  ASSERT_EQ(lampSlot(), h.slotOf("Swing"));
  EXPECT_EQ(spoken(), expected({"Rock", "Swing"}, "Swing")) << "after a removal";

  f().Button1->userClick();
  h.form2().Edit1->userSetText("Blues");
  h.form2().Edit1->userKeyDown(VK_RETURN, 0);
  EXPECT_EQ(spoken(), expected({"Rock", "Swing", "Blues"}, "Swing")) << "after adding a library";
}

// The settings name a library that is not there: the lamp stands beside the first slot, but
// nothing is known of what the iTunes folder holds, and no slot may be heard as active until a
// switch says so.
TEST_F(SlotNamesTest, AnUnknownActiveLibraryIsNotHeardAsTheFirstSlot) {
  h.settings("Gone", false, false);
  std::filesystem::remove(h.librariesRoot / ".active-library");
  h.restart();
  ASSERT_FALSE(f().globals().ActiveLibKnown);
  ASSERT_EQ(lampSlot(), 0);
  EXPECT_EQ(spoken(), expected({"Jazz", "Lib 1", "Rock"}, "")) << "at start-up";

  f().LibGroup->userSelect(h.slotOf("Rock"));
  f().Button2->userClick();
  EXPECT_EQ(spoken(), expected({"Jazz", "Lib 1", "Rock"}, "Rock")) << "after a switch";
}

TEST_F(SlotNamesTest, WithoutLibrariesNoSlotIsOfferedAsOne) {
  for (const char* library : {"Jazz", "Lib 1", "Rock"})
    std::filesystem::remove_all(h.librariesRoot / library);
  h.restart();
  // The first slot still shows the layout's "Lib 1", and the lamp stands beside it.
  EXPECT_EQ(f().LibGroup->Item(0), "Lib 1");
  EXPECT_EQ(spoken(), expected({}, ""));
}

}  // namespace
