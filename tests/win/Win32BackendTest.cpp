// The Win32 backend's own behaviour, driven in-process with window messages: geometry, tab
// order, the click rule of the radio group, locked list items, check boxes, the edit box's keys,
// the picture buttons, cursors and the windows' life.
#include "Win32BackendFixture.h"

#include <commctrl.h>
#undef VK_RETURN
#undef VK_ESCAPE
#undef VK_SPACE
#undef VK_DELETE
#undef VK_APPS
#undef VK_F2
#undef VK_F10

#include <algorithm>
#include <utility>

namespace {

TEST_F(Win32BackendTest, TheMainWindowHasTheClientAreaAndAFixedFrame) {
  RECT client;
  GetClientRect(window(main), &client);
  EXPECT_EQ(client.right, 356);
  EXPECT_EQ(client.bottom, 287);
  // Each flag is compared as style & part == part because WS_CAPTION is two bits, WS_BORDER and
  // WS_DLGFRAME, and a plain truth test would pass with only one of them set.
  const LONG_PTR style = GetWindowLongPtrA(window(main), GWL_STYLE);
  EXPECT_FALSE(style & WS_THICKFRAME) << "the user cannot resize the main window";
  for (LONG_PTR part : {WS_CAPTION, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX})
    EXPECT_EQ(style & part, part);
  // The buffer starts zeroed, so a failed GetWindowTextA leaves an empty string to compare rather
  // than stack contents.
  char caption[64] = {};
  GetWindowTextA(window(main), caption, sizeof caption);
  EXPECT_STREQ(caption, "Molvane v1.0");
}

TEST_F(Win32BackendTest, TheDialogHasItsOuterSizeAndASizeableFrameOwnedByTheMainWindow) {
  RECT outer;
  GetWindowRect(window(dialog), &outer);
  // The outer size includes frame and caption; set against the client size checked below, they
  // take 8 pixels across (303 - 295) and 27 down (69 - 42).
  EXPECT_EQ(outer.right - outer.left, 303);
  EXPECT_EQ(outer.bottom - outer.top, 69);
  // What the frame leaves inside, the size the Qt build gives its client area.
  RECT client;
  GetClientRect(window(dialog), &client);
  EXPECT_EQ(client.right, 295);
  EXPECT_EQ(client.bottom, 42);
  EXPECT_TRUE(GetWindowLongPtrA(window(dialog), GWL_STYLE) & WS_THICKFRAME);
  // GW_OWNER asks for the owner, not the parent: the dialog is a top-level window that the main
  // window owns, and an owned window stays above its owner.
  EXPECT_EQ(GetWindow(window(dialog), GW_OWNER), window(main));
  EXPECT_FALSE(IsWindowVisible(window(dialog))) << "created hidden";
}

TEST_F(Win32BackendTest, ControlsStandAtTheirLayoutPositionsInWindowCoordinates) {
  struct Case {
    const char* name;
    // Right and bottom are exclusive, as in any RECT, so Button1's {16, 176, 97, 201} is 81 pixels
    // wide and 25 high.
    RECT at;  // left, top, right, bottom in the main window's client area
  } cases[] = {
      {"Button1", {16, 176, 97, 201}},         {"Button2", {214, 176, 343, 201}},
      {"SpeedButton1", {166, 176, 190, 200}},  {"SpeedButton2", {137, 176, 161, 200}},
      {"Image1", {176, 48, 193, 65}},          {"CheckListBox1", {16, 37, 169, 169}},
      {"LibGroup", {188, 32, 345, 171}},       {"GroupBox1", {16, 208, 345, 273}},
      {"CheckBox1", {32, 228, 329, 245}},      {"CheckBox2", {32, 248, 329, 265}},
  };
  for (const Case& c : cases) {
    // Every case fails on the same source line, so the trace names the control that failed.
    SCOPED_TRACE(c.name);
    const RECT r = placeOf(hwnd(c.name));
    EXPECT_EQ(r.left, c.at.left);
    EXPECT_EQ(r.top, c.at.top);
    EXPECT_EQ(r.right, c.at.right);
    EXPECT_EQ(r.bottom, c.at.bottom);
  }
}

TEST_F(Win32BackendTest, LabelsStandAtTheirPlaceAndAreNeverNarrowerThanDesigned) {
  struct Case {
    const char* name;
    int left, top, width;
  } cases[] = {{"Label1", 17, 16, 98}, {"Label2", 189, 16, 130}, {"Label3", 30, 206, 56}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT r = placeOf(hwnd(c.name));
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    // Only a lower bound on the width: a label may come out wider than designed to fit its text,
    // but never narrower.
    EXPECT_GE(r.right - r.left, c.width);
  }
  // "Options" stands in the group's frame opening, inside the group, so its top two rows are cut.
  EXPECT_EQ(GetParent(hwnd("Label3")), hwnd("GroupBox1"));
}

TEST_F(Win32BackendTest, RadioButtonsFollowTheRowRule) {
  auto* group = main.Control<TRadioGroup>("LibGroup");
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // ASSERT ends the whole test, not just this pass of the loop, since the checks after it would
    // be meaningless on a null handle.
    HWND radio = backend.radioButton(*group, i);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(GetParent(radio), hwnd("LibGroup"));
    const RECT r = placeOf(radio);
    EXPECT_EQ(r.left, 196);
    // Rows are 24 pixels apart and 24 high, so neighbouring buttons touch without a gap; slot 4
    // spans 142 to 166, inside LibGroup's bottom edge at 171.
    EXPECT_EQ(r.top, 46 + 24 * i);
    // Set against LibGroup's rectangle in the layout test, the buttons start 8 pixels in from the
    // group's left edge and end 2 short of its right.
    EXPECT_EQ(r.right, 343);
    EXPECT_EQ(r.bottom, 70 + 24 * i);
    // Not automatic: only the control decides which button shows the dot.
    EXPECT_EQ(GetWindowLongPtrA(radio, GWL_STYLE) & BS_TYPEMASK, BS_RADIOBUTTON);
  }
}

TEST_F(Win32BackendTest, TheRadioGroupLiesAboveTheIndicatorSoItsFrameCutsTheLampOff) {
  bool groupFirst = false;
  // GW_CHILD gives the topmost child and GW_HWNDNEXT walks downward, so meeting LibGroup before
  // Image1 means the group lies above the image.
  for (HWND w = GetWindow(window(main), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == hwnd("LibGroup")) groupFirst = true;
    // The walk stops at the image, so a group listed after the image leaves groupFirst false.
    if (w == hwnd("Image1")) break;
  }
  EXPECT_TRUE(groupFirst) << "the group must come before the image in z-order";
  // Both windows need WS_CLIPSIBLINGS, otherwise the lower window would paint over the part of the
  // upper one it overlaps.
  for (const char* name : {"Image1", "LibGroup"})
    EXPECT_TRUE(GetWindowLongPtrA(hwnd(name), GWL_STYLE) & WS_CLIPSIBLINGS) << name;
}

TEST_F(Win32BackendTest, TheIndicatorMovesWithItsControl) {
  // The last value, 48, is the image's layout top, so the move is checked away from its place and
  // back again; the left edge must stay at 176 throughout.
  for (int top : {72, 144, 48}) {
    main.Control<TImage>("Image1")->SetTop(top);
    const RECT r = placeOf(hwnd("Image1"));
    EXPECT_EQ(r.left, 176);
    EXPECT_EQ(r.top, top);
  }
}

TEST_F(Win32BackendTest, TabWalksTheStopsInLayoutOrderLandingOnTheSelectedRadioButton) {
  auto* group = main.Control<TRadioGroup>("LibGroup");
  for (int selected : {-1, 2}) {
    SCOPED_TRACE(selected);
    // The run without a selection comes first, because SetItemIndex(2) changes the group for every
    // later run.
    if (selected >= 0) group->SetItemIndex(selected);
    const std::vector<HWND> expected = {
        hwnd("Button1"), hwnd("CheckListBox1"), backend.radioButton(*group, std::max(0, selected)),
        hwnd("Button2"), hwnd("CheckBox1"),     hwnd("CheckBox2"),
    };
    HWND at = expected.front();
    // i runs one past the last index so the final step checks the wrap: with six stops, i = 6
    // gives expected[6 % 6], Tab from CheckBox2 back to Button1.
    for (size_t i = 1; i <= expected.size(); ++i) {
      at = GetNextDlgTabItem(window(main), at, FALSE);
      EXPECT_EQ(at, expected[i % expected.size()]) << "stop " << i;
    }
  }
  // The dialog has only two stops, so Tab alternates between them in both directions.
  EXPECT_EQ(GetNextDlgTabItem(window(dialog), dialogHwnd("Edit1"), FALSE), dialogHwnd("Button1"));
  EXPECT_EQ(GetNextDlgTabItem(window(dialog), dialogHwnd("Button1"), FALSE), dialogHwnd("Edit1"));
}

// The click rule: a user's pick of another slot runs the handler once; a pick of the slot
// already selected runs nothing; what the buttons show is what the control holds.
TEST_F(Win32BackendTest, ClickingARadioButtonSelectsThroughTheControl) {
  auto* group = main.Control<TRadioGroup>("LibGroup");
  std::vector<int> seen;
  // The handler records ItemIndex at the moment it runs, so seen shows both how often it ran and
  // which selection it saw.
  group->OnClick = [&](TObject*) { seen.push_back(group->ItemIndex()); };

  // BM_CLICK makes the button act as if pressed and released, so the click goes through the
  // button's own window procedure.
  SendMessageA(backend.radioButton(*group, 1), BM_CLICK, 0, 0);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(seen, std::vector<int>{1});
  EXPECT_EQ(checkedRadios(), std::vector<int>{1});

  SendMessageA(backend.radioButton(*group, 1), BM_CLICK, 0, 0);
  EXPECT_EQ(seen, std::vector<int>{1}) << "the selected slot clicked again runs nothing";

  // The notification alone, as a click arrives from the button.
  SendMessageA(window(main), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(backend.radioButton(*group, 3)), BN_CLICKED),
               reinterpret_cast<LPARAM>(backend.radioButton(*group, 3)));
  // No BM_CLICK reached slot 3 here, yet the selection, the handler and the dot all move to it.
  EXPECT_EQ(seen, (std::vector<int>{1, 3}));
  EXPECT_EQ(checkedRadios(), std::vector<int>{3});

  group->SetItemIndex(0);
  EXPECT_EQ(checkedRadios(), std::vector<int>{0}) << "a selection from code shows at once";
  // A selection made from code also runs OnClick, so seen grows by the 0 as well.
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 0}));
}

TEST_F(Win32BackendTest, AHandlerThatMovesTheSelectionDecidesWhichButtonShowsTheDot) {
  auto* group = main.Control<TRadioGroup>("LibGroup");
  group->SetItemIndex(0);
  group->OnClick = [&](TObject*) {
    // Moving the selection inside the handler runs the handler once more, with ItemIndex 2, which
    // does not redirect, so the nesting stops after one level.
    if (group->ItemIndex() == 4) group->SetItemIndex(2);
  };
  SendMessageA(backend.radioButton(*group, 4), BM_CLICK, 0, 0);
  EXPECT_EQ(group->ItemIndex(), 2);
  // The dot follows the final ItemIndex of 2, not the clicked slot 4.
  EXPECT_EQ(checkedRadios(), std::vector<int>{2});
}

TEST_F(Win32BackendTest, FocusArrivingOnARadioButtonSelectsNothingButArrowKeysDo) {
  auto* group = main.Control<TRadioGroup>("LibGroup");
  int runs = 0;
  group->OnClick = [&](TObject*) { ++runs; };
  // The form is shown first because focus and arrow keys are tried on its buttons.
  backend.showForm(main);
  SetFocus(backend.radioButton(*group, 0));
  // Giving focus alone must not select: ItemIndex stays -1 and the handler has not run.
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_EQ(runs, 0);

  // Down from slot 0 moves both the selection and the focus to slot 1.
  key(backend.radioButton(*group, 0), VK_DOWN);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(GetFocus(), backend.radioButton(*group, 1));
  key(backend.radioButton(*group, 1), VK_UP);
  // Up from slot 1 reaches 0, then Up from 0 wraps to slot 4, the last of five.
  key(backend.radioButton(*group, 0), VK_UP);
  EXPECT_EQ(group->ItemIndex(), 4) << "the arrows go round";
  // Each of the three arrow presses changed the selection, so the handler ran three times.
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(checkedRadios(), std::vector<int>{4});
}

TEST_F(Win32BackendTest, LockedItemsRefuseTheSpaceBarButCanBeSelected) {
  fillList();
  HWND list = hwnd("CheckListBox1");
  struct Case {
    int item;
    bool checkedAfter;
  } cases[] = {{0, true}, {1, true}, {1, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(c.item), 0);
    key(list, VK_SPACE);
    EXPECT_EQ(this->list().Checked(c.item), c.checkedAfter);
  }
  // The locked item can still be picked and highlighted.
  clickList(60, 0);
  EXPECT_EQ(this->list().ItemIndex(), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(this->list().Checked(0));
}

TEST_F(Win32BackendTest, AClickOnTheTickBoxTogglesAndAClickOnTheTextOnlySelects) {
  fillList();
  // An x of 6 falls on the tick box, so item 1 both toggles and becomes the selected item.
  clickList(6, 1);
  EXPECT_TRUE(list().Checked(1));
  EXPECT_EQ(list().ItemIndex(), 1);
  clickList(60, 2);
  EXPECT_FALSE(list().Checked(2)) << "the text is no tick box";
  EXPECT_EQ(list().ItemIndex(), 2);
  // The tick box of locked item 0 is clicked: it is selected, but its tick does not clear.
  clickList(6, 0);
  EXPECT_TRUE(list().Checked(0)) << "a locked tick stays";
  EXPECT_EQ(list().ItemIndex(), 0);
}

TEST_F(Win32BackendTest, TheListFollowsItsControl) {
  fillList();
  HWND list = hwnd("CheckListBox1");
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
  // The item height is 13 pixels.
  EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 13);
  char text[64] = {};
  SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Ratings.txt");
  // A selection made through the control must show as the list box's current selection.
  this->list().SetItemIndex(2);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
  this->list().Clear();
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
}

// The list box is changed only past the items it shares with its control: each step below
// leaves the box holding exactly the control's items, in order.
TEST_F(Win32BackendTest, TheListBoxHoldsTheListsItemsThroughEveryChange) {
  HWND box = hwnd("CheckListBox1");
  auto shown = [box] {
    std::vector<std::string> texts;
    const auto count = SendMessageA(box, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // The string is sized to the length the box reports, so LB_GETTEXT's terminating zero lands
      // on the string's own terminator slot.
      std::string text(static_cast<size_t>(SendMessageA(box, LB_GETTEXTLEN, i, 0)), '\0');
      SendMessageA(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      texts.push_back(text);
    }
    return texts;
  };
  auto fill = [this](const std::vector<std::string>& names) {
    // The clear and every Add fall between BeginUpdate and EndUpdate, so the list box sees each
    // refill as one change.
    list().BeginUpdate();
    list().Clear();
    for (const std::string& name : names) list().Add(name);
    list().EndUpdate();
  };
  std::vector<std::string> many;
  // 2000 names, "Track 0.m4a" to "Track 1999.m4a", so the list box gets more items than fit in
  // view.
  for (int i = 0; i < 2000; ++i) many.push_back("Track " + std::to_string(i) + ".m4a");
  struct Step {
    const char* what;
    std::vector<std::string> names;
  } steps[] = {
      {"a folder of thousands", many},
      {"a folder that shares the first three", {many[0], many[1], many[2], "Cover.jpg"}},
      {"one more at the end", {many[0], many[1], many[2], "Cover.jpg", "Ratings.txt"}},
      {"none shared", {"iTunes Library.itl", "Caf\xC3\xA9.m4a"}},
      {"an empty folder", {}},
  };
  // The steps run on one list box, each starting from what the step before left: the second shares
  // its first three items with the first, the third adds one at the end, the fourth shares none,
  // and the last empties the box.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    fill(step.names);
    EXPECT_EQ(shown(), step.names);
  }
  // This Add falls outside any BeginUpdate and EndUpdate, after the empty step, and must still
  // reach the box.
  list().Add("Party Mix.m3u");
  EXPECT_EQ(shown(), std::vector<std::string>{"Party Mix.m3u"}) << "an item added on its own";
}

TEST_F(Win32BackendTest, CheckBoxesToggleThroughTheirControl) {
  auto* box = main.Control<TCheckBox>("CheckBox2");
  int runs = 0;
  box->OnClick = [&](TObject*) { ++runs; };
  EXPECT_EQ(SendMessageA(hwnd("CheckBox2"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(hwnd("CheckBox1"), BM_GETCHECK, 0, 0), BST_CHECKED) << "as the layout has it";
  // BS_CHECKBOX rather than BS_AUTOCHECKBOX: the button does not toggle itself, so the tick shown
  // after a click is the one the control set.
  EXPECT_EQ(GetWindowLongPtrA(hwnd("CheckBox2"), GWL_STYLE) & BS_TYPEMASK, BS_CHECKBOX);

  SendMessageA(hwnd("CheckBox2"), BM_CLICK, 0, 0);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(SendMessageA(hwnd("CheckBox2"), BM_GETCHECK, 0, 0), BST_CHECKED);

  // The quiet setter updates the box but does not run OnClick, so runs stays 1.
  box->SetCheckedQuietly(false);
  EXPECT_EQ(SendMessageA(hwnd("CheckBox2"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(runs, 1);
}

TEST_F(Win32BackendTest, PushButtonsRunTheirHandlerAndAFailureIsShown) {
  auto* button = main.Control<TButton>("Button2");
  button->OnClick = [](TObject*) { throw std::runtime_error("Failed to set data for 'Library Name'"); };
  SendMessageA(hwnd("Button2"), BM_CLICK, 0, 0);
  // The exception's text reaches the reporter unchanged, as its only message.
  EXPECT_EQ(reporter.messages, std::vector<std::string>{"Failed to set data for 'Library Name'"});
  // A click that fails still makes the clicked button the form's active control.
  EXPECT_EQ(main.ActiveControl(), button);
}

TEST_F(Win32BackendTest, EnterAndEscapeInTheEditReachTheHandlerAndEditNothing) {
  backend.showForm(dialog);
  HWND edit = dialogHwnd("Edit1");
  SetWindowTextA(edit, "Party");
  // Through the message loop's keyboard navigation, where a window without a default button
  // would otherwise turn Enter into IDOK.
  for (std::uint16_t k : {VK_RETURN, VK_ESCAPE}) {
    // An lParam of 1 means a repeat count of 1 with bit 30 clear: a fresh press, not auto-repeat.
    MSG down{edit, WM_KEYDOWN, k, 1, 0, {0, 0}};
    backend.dispatch(down);
    pump();
  }
  // Both keys reach the handler, in the order they were sent.
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{VK_RETURN, VK_ESCAPE}));
  // The edit's text is unchanged: neither Enter nor Escape edits it.
  EXPECT_EQ(windowText(edit), "Party");
  EXPECT_TRUE(IsWindowVisible(window(dialog))) << "Escape does not close the dialog";
}

// Through the message loop's keyboard navigation: Enter presses a focused push button in either
// window, as in a dialog box; Escape presses nothing; Enter neither toggles a check box nor
// selects a radio button.
TEST_F(Win32BackendTest, EnterPressesAFocusedPushButtonOnly) {
  auto* group = main.Control<TRadioGroup>("LibGroup");
  auto* overwrite = main.Control<TCheckBox>("CheckBox1");
  std::vector<std::string> ran;
  for (TForm* form : {&main, &dialog})
    for (const auto& c : form->Controls())
      if (auto* button = dynamic_cast<TButton*>(c.get()))
        button->OnClick = [&ran, form, button](TObject*) {
          ran.push_back(form->Name() + "." + button->Name());
        };
  overwrite->OnClick = [&ran](TObject*) { ran.push_back("CheckBox1"); };
  group->OnClick = [&ran](TObject*) { ran.push_back("LibGroup"); };
  // The tick as it stood before any key, so the test can check at the end that Enter toggled
  // nothing.
  const bool ticked = overwrite->Checked();

  const struct {
    const char* name;
    HWND target;
    WPARAM key;
    std::vector<std::string> ran;
  } cases[] = {
      {"Enter on Add library", hwnd("Button1"), VK_RETURN, {"Form1.Button1"}},
      {"Escape on Add library", hwnd("Button1"), VK_ESCAPE, {}},
      {"Enter on Make library active", hwnd("Button2"), VK_RETURN, {"Form1.Button2"}},
      {"Enter on Cancel", dialogHwnd("Button1"), VK_RETURN, {"Form2.Button1"}},
      {"Escape on Cancel", dialogHwnd("Button1"), VK_ESCAPE, {}},
      {"Enter on a check box", hwnd("CheckBox1"), VK_RETURN, {}},
      {"Enter on a radio button", backend.radioButton(*group, 0), VK_RETURN, {}},
  };
  backend.showForm(main);
  backend.showForm(dialog);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ran.clear();
    SetFocus(c.target);
    // The focus is asserted so that a failed SetFocus cannot pass as a key that pressed nothing.
    ASSERT_EQ(GetFocus(), c.target);
    MSG down{c.target, WM_KEYDOWN, c.key, 1, 0, {0, 0}};
    backend.dispatch(down);
    // 0xC0000001 is the usual lParam for a release: repeat count 1, bit 30 for a key that was down
    // and bit 31 for the transition to up.
    MSG up{c.target, WM_KEYUP, c.key, 0xC0000001, 0, {0, 0}};
    backend.dispatch(up);
    // ran is checked only after pump, so a press delivered through a message queued by the
    // dispatch also counts.
    pump();
    EXPECT_EQ(ran, c.ran);
  }
  EXPECT_EQ(overwrite->Checked(), ticked);
  // Enter on radio button 0 selected nothing; the group still has no selection.
  EXPECT_EQ(group->ItemIndex(), -1);
}

TEST_F(Win32BackendTest, TheHandlerSeesAKeyBeforeTheBoxEditsWithIt) {
  backend.showForm(dialog);
  HWND edit = dialogHwnd("Edit1");
  std::string textWhenPressed;
  edit1().OnKeyDown = [&](TObject*, std::uint16_t& k, TShiftState) {
    keys.push_back(k);
    // The text is read inside the handler, before the box has taken the key in.
    textWhenPressed = windowText(edit);
  };
  SetFocus(edit);
  MSG down{edit, WM_KEYDOWN, 'B', 1, 0, {0, 0}};
  backend.dispatch(down);
  pump();
  EXPECT_EQ(keys, std::vector<std::uint16_t>{'B'});
  // Empty: the handler ran before the character reached the box.
  EXPECT_EQ(textWhenPressed, "");
  // The virtual key 'B' arrives as a lower-case b because no Shift is held when it becomes a
  // character.
  EXPECT_EQ(windowText(edit), "b");
  EXPECT_EQ(edit1().Text(), "b") << "the control follows the user's editing";
}

TEST_F(Win32BackendTest, TheEditShowsTextSetFromCode) {
  // Text set from code and Clear must both reach the window at once.
  edit1().SetText("Lib 2");
  EXPECT_EQ(windowText(dialogHwnd("Edit1")), "Lib 2");
  edit1().Clear();
  EXPECT_EQ(windowText(dialogHwnd("Edit1")), "");
}

TEST_F(Win32BackendTest, TheDialogsCloseBoxOnlyHidesItAndKeepsTheText) {
  backend.showForm(dialog);
  // The dialog is made showing before it is closed, so the close has something to hide.
  dialog.Show();
  SetWindowTextA(dialogHwnd("Edit1"), "Half typed");
  // The focus is placed on Button1 before the close, so that restoring it after the dialog is
  // shown again can be checked.
  SetFocus(dialogHwnd("Button1"));
  SendMessageA(window(dialog), WM_CLOSE, 0, 0);
  EXPECT_FALSE(dialog.Showing());
  EXPECT_FALSE(IsWindowVisible(window(dialog)));
  // The window still exists after the close: it was hidden, not destroyed.
  EXPECT_TRUE(IsWindow(window(dialog)));
  EXPECT_EQ(edit1().Text(), "Half typed");
  EXPECT_EQ(dialog.ActiveControl(), dialog.FindControl("Button1")) << "the focus is remembered";
  EXPECT_FALSE(app.Terminated());

  dialog.Show();
  EXPECT_TRUE(IsWindowVisible(window(dialog)));
  EXPECT_EQ(windowText(dialogHwnd("Edit1")), "Half typed");
  // Showing the dialog again puts the focus back on the control that held it before the close.
  EXPECT_EQ(GetFocus(), dialogHwnd("Button1"));
}

TEST_F(Win32BackendTest, TheMainWindowsCloseBoxEndsTheMessageLoop) {
  // Pumping first empties the queue, so the WM_QUIT found below can only come from this close.
  pump();
  main.Show();
  SendMessageA(window(main), WM_CLOSE, 0, 0);
  EXPECT_TRUE(app.Terminated());
  // Nothing is taken down on the way out: the process's end takes the windows. (Under Wine
  // without a window manager, hiding a window waits two seconds for one to confirm it.)
  EXPECT_TRUE(IsWindowVisible(window(main)));
  MSG quit;
  // PM_REMOVE takes the WM_QUIT off the queue; without this, the message would be left for later
  // code to find.
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // The loop itself returns on it.
  PostQuitMessage(0);
  backend.runMessageLoop();
}

TEST_F(Win32BackendTest, BringingToFrontRestoresTheMinimisedMainWindow) {
  main.Show();
  pump();
  // The minimise goes through ShowWindow and a pump, so the window really is iconic before
  // BringToFront is tried.
  ShowWindow(window(main), SW_MINIMIZE);
  pump();
  ASSERT_TRUE(IsIconic(window(main)));
  app.BringToFront();
  pump();
  EXPECT_FALSE(IsIconic(window(main)));
  // Being restored is not enough: the main window must also become the foreground window.
  EXPECT_EQ(GetForegroundWindow(), window(main));
}

TEST_F(Win32BackendTest, PictureButtonsClickWithoutTakingTheFocus) {
  backend.showForm(main);
  int runs = 0;
  main.Control<TSpeedButton>("SpeedButton1")->OnClick = [&](TObject*) { ++runs; };
  HWND button = hwnd("SpeedButton1");
  SetFocus(hwnd("Button1"));

  SendMessageA(button, BM_CLICK, 0, 0);
  EXPECT_EQ(runs, 1);
  // Pressed and released over it: a click; released elsewhere: none.
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
  EXPECT_EQ(runs, 2);
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  // An x of 40 is past the button's 24-pixel width, so a release there is outside it and gives no
  // click.
  SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(40, 6));
  EXPECT_EQ(runs, 2);
  // None of the clicks moved the focus off Button1.
  EXPECT_EQ(GetFocus(), hwnd("Button1"));
  EXPECT_FALSE(GetWindowLongPtrA(button, GWL_STYLE) & WS_TABSTOP);
}

// The picture buttons draw no text: their window text is their name for a screen reader, and a
// tooltip of the main window shows the same words; neither is a tab stop.
TEST_F(Win32BackendTest, PictureButtonsAreNamedAndHinted) {
  std::pair<HWND, HWND> search{window(main), nullptr};
  // EnumThreadWindows visits this thread's top-level windows, where a tooltip window lives, owned
  // by the main window rather than a child of it.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM found) -> BOOL {
        char cls[64] = {};
        GetClassNameA(w, cls, sizeof cls);
        auto& result = *reinterpret_cast<std::pair<HWND, HWND>*>(found);
        // Class names are compared without regard to case; returning FALSE stops the walk at the
        // first match.
        if (lstrcmpiA(cls, TOOLTIPS_CLASSA) == 0 && GetWindow(w, GW_OWNER) == result.first) {
          result.second = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  HWND tooltips = search.second;
  ASSERT_NE(tooltips, nullptr) << "the main window has tooltips";
  const struct {
    const char* name;
    const char* hint;
  } cases[] = {{"SpeedButton1", "Help"}, {"SpeedButton2", "Molvane on the web"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND button = hwnd(c.name);
    EXPECT_EQ(windowText(button), c.hint);
    char shown[80] = {};
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = window(main);
    // The tool is looked up by the main window plus the button's handle as its id, so each button
    // must be registered as its own tool.
    info.uId = reinterpret_cast<UINT_PTR>(button);
    info.lpszText = shown;
    // The wParam gives the buffer size, and the text is copied into the buffer lpszText points to.
    SendMessageA(tooltips, TTM_GETTEXTA, sizeof shown, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(shown, c.hint);
    EXPECT_FALSE(GetWindowLongPtrA(button, GWL_STYLE) & WS_TABSTOP);
  }
}

TEST_F(Win32BackendTest, TheHandShowsOverTheButtonsOnly) {
  HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  struct Case {
    const char* name;
    bool hand;
  } cases[] = {{"Button1", true},        {"Button2", true},   {"SpeedButton1", true},
               {"SpeedButton2", true},   {"CheckListBox1", false}, {"CheckBox1", false},
               {"Label1", false},        {"Image1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cursor is reset to the arrow before each case, so a hand set by an earlier case cannot
    // make a later one pass.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // WM_SETCURSOR goes to the main window with the child under the mouse as wParam, as the system
    // sends it; a nonzero result means the main window set the cursor itself.
    const LRESULT handled = SendMessageA(window(main), WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd(c.name)),
                                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(handled != 0 && GetCursor() == hand, c.hand);
  }
}

TEST_F(Win32BackendTest, FontsComeFromTheLayout) {
  struct Case {
    const char* name;
    LONG height;
    bool bold;
  } cases[] = {{"Label1", -13, true},   {"Label3", -13, true},  {"Button1", -11, false},
               {"CheckListBox1", -11, false}, {"CheckBox1", -11, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LOGFONTA font{};
    auto handle = reinterpret_cast<HFONT>(SendMessageA(hwnd(c.name), WM_GETFONT, 0, 0));
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(GetObjectA(handle, sizeof font, &font), 0);
    EXPECT_EQ(font.lfHeight, c.height) << "a character height, not a cell height";
    // Bold means a weight of at least FW_BOLD (700).
    EXPECT_EQ(font.lfWeight >= FW_BOLD, c.bold);
  }
}

TEST_F(Win32BackendTest, HeadingsAreMaroonInsideTheGroupToo) {
  struct Case {
    HWND parent;
    const char* name;
    COLORREF colour;
  } cases[] = {{window(main), "Label1", RGB(128, 0, 0)},
               {hwnd("GroupBox1"), "Label3", RGB(128, 0, 0)},
               {hwnd("GroupBox1"), "CheckBox1", RGB(0x1E, 0x1D, 0x26)}};
  // A memory DC takes the colours the handler sets, so they can be read back with GetTextColor and
  // GetBkColor.
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The message goes to each control's own parent, so the group box has to colour Label3 just as
    // the main window colours Label1.
    const LRESULT brush = SendMessageA(c.parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(hwnd(c.name)));
    EXPECT_NE(brush, 0);
    EXPECT_EQ(GetTextColor(dc), c.colour);
    EXPECT_EQ(GetBkColor(dc), Win32Backend::kFace);
  }
  DeleteDC(dc);
}

TEST_F(Win32BackendTest, BothWindowsCarryTheProgramIcon) {
  for (HWND w : {window(main), window(dialog)}) {
    // Both the large and the small icon are checked, since each is set on its own.
    EXPECT_NE(SendMessageA(w, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageA(w, WM_GETICON, ICON_SMALL, 0), 0);
  }
}

TEST_F(Win32BackendTest, TheFirstShowingCentresTheMainWindowOnTheDesktopAndLaterOnesKeepItsPlace) {
  main.Show();
  RECT r;
  GetWindowRect(window(main), &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  // The centre is taken over the whole virtual screen, with integer halving: on a virtual screen
  // from 0 to 1024, a 372-pixel window would go to (1024 - 372) / 2 = 326.
  EXPECT_EQ(r.left, GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2);
  EXPECT_EQ(r.top, GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2);
  EXPECT_EQ(GetFocus(), hwnd("Button1")) << "the first tab stop";

  // The window is moved, then hidden and shown again; the second showing must keep (10, 20) and
  // not centre the window again.
  backend.moveForm(main, 10, 20);
  main.Hide();
  main.Show();
  const TRect now = backend.outerRect(main);
  EXPECT_EQ(now.left, 10);
  EXPECT_EQ(now.top, 20);
  EXPECT_EQ(now.width, width);
}

}  // namespace
