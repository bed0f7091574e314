// The library group's context menu, its keys and modal windows as the Win32 backend makes them:
// WM_CONTEXTMENU from a right-click on a radio button (its row) or from the keyboard, F2 and
// Delete on a radio button, TrackPopupMenu's answer, and a modal form that disables its owner.
#include "Win32BackendFixture.h"

namespace {

const std::vector<TMenuItem> kItems = {
    {"&Make library active"}, {"Re&name library..."}, {"&Remove library...", false},
    {"&Open library folder"}, {{}, false, true},      {"&Undo last switch...", false}};

struct Win32BackendMenu : Win32BackendTest {
  TRadioGroup& group() { return *main.Control<TRadioGroup>("LibGroup"); }
  HWND radio(int index) { return backend.radioButton(group(), index); }
  // A right-click's WM_CONTEXTMENU at a point of a window, in screen coordinates.
  static void rightClick(HWND w, int x, int y) {
    POINT at{x, y};
    ClientToScreen(w, &at);
    SendMessageA(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w), MAKELPARAM(at.x, at.y));
  }
};

}  // namespace

TEST_F(Win32BackendMenu, ARightClickOnARowSelectsItThenAsksForTheMenuThere) {
  main.Show();
  std::vector<int> selections;
  group().OnClick = [&](TObject*) { selections.push_back(group().ItemIndex()); };
  std::vector<std::string> asked;
  group().OnContextPopup = [&](TObject*, int x, int y) {
    asked.push_back(std::to_string(group().ItemIndex()) + " at " + std::to_string(x) + "," +
                    std::to_string(y));
  };
  const TRect row = group().RowRect(2);
  rightClick(radio(2), 4, 3);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(selections, std::vector<int>{2});
  EXPECT_EQ(asked[0], "2 at " + std::to_string(row.left + 4) + "," + std::to_string(row.top + 3));
  EXPECT_EQ(checkedRadios(), std::vector<int>{2});

  // From the keyboard (the Menu key, Shift+F10): over the selected row, selecting nothing new.
  SendMessageA(radio(2), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(radio(2)), MAKELPARAM(-1, -1));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].substr(0, 5), "2 at ");
  EXPECT_EQ(selections.size(), 1u);
}

TEST_F(Win32BackendMenu, F2AndDeleteOnARadioButtonReachTheGroup) {
  main.Show();
  std::vector<std::uint16_t> got;
  group().OnKeyDown = [&](TObject*, std::uint16_t& k, TShiftState) { got.push_back(k); };
  key(radio(0), 0x71);  // F2
  key(radio(0), 0x2E);  // Delete
  key(radio(0), 'A');
  EXPECT_EQ(got, (std::vector<std::uint16_t>{0x71, 0x2E}));
}

// TrackPopupMenu's own loop takes the keys already queued: a letter chooses its item, Escape
// chooses none. Greyed items and the separator are there but cannot be chosen.
TEST_F(Win32BackendMenu, ThePopupMenuAnswersTheItemItsLetterChooses) {
  main.Show();
  PostMessageA(window(main), WM_CHAR, 'n', 0);
  EXPECT_EQ(backend.popupMenu(main, 200, 60, kItems), 1);
  PostMessageA(window(main), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(backend.popupMenu(main, 200, 60, kItems), -1);
  PostMessageA(window(main), WM_CHAR, 'r', 0);
  PostMessageA(window(main), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(backend.popupMenu(main, 200, 60, kItems), -1) << "a greyed item is not chosen";
}

// A modal form: its owner takes no input while it shows, the call returns once it hides, and
// the owner is usable again; the edit box shows its text selected.
TEST_F(Win32BackendMenu, AModalFormDisablesItsOwnerUntilItHides) {
  main.Show();
  edit1().SetText("Lib 2");
  edit1().SelectAll();
  bool ownerEnabled = true;
  DWORD selection = 0;
  edit1().OnKeyDown = [&](TObject*, std::uint16_t& k, TShiftState) {
    if (k != VK_ESCAPE) return;
    ownerEnabled = IsWindowEnabled(window(main));
    selection = static_cast<DWORD>(SendMessageA(dialogHwnd("Edit1"), EM_GETSEL, 0, 0));
    dialog.ModalResult = TForm::mrCancel;
    dialog.Hide();
  };
  PostMessageA(dialogHwnd("Edit1"), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(dialog.ShowModal(), TForm::mrCancel);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_EQ(LOWORD(selection), 0);
  EXPECT_EQ(HIWORD(selection), 5) << "the whole text selected";
  EXPECT_TRUE(IsWindowEnabled(window(main)));
  EXPECT_FALSE(IsWindowVisible(window(dialog)));
}
