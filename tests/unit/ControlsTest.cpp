/*
 * Tests for the window controls, driven with no real display: each test builds a TApplication over
 * a HeadlessBackend and a RecordingReporter, creates two TestForm windows, and then changes
 * controls either from code or as the user would (userClick, userSelect, userToggle, userKeyDown).
 * It then checks which handlers ran and in what order, what the reporter was told, and how many
 * changes the backend heard. The last test instead loads named window layouts and checks the
 * accessible name and role of each control.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Fakes.h"
#include "TestForm.h"
#include "controls/TApplication.h"
#include "controls/TButton.h"
#include "controls/TCheckBox.h"
#include "controls/TCheckListBox.h"
#include "controls/TEdit.h"
#include "controls/TRadioGroup.h"
#include "headless/HeadlessBackend.h"
#include "layout/Layout.h"

namespace {


struct ControlsTest : ::testing::Test {
  // Members are built in declaration order, so the backend and the reporter exist before app takes
  // them, and are destroyed after it.
  HeadlessBackend backend;
  RecordingReporter reporter;
  TApplication app{backend, reporter};
  TestForm& main = app.CreateForm<TestForm>();
  // Closing main ends the program, while closing other only hides it, as the window test below
  // checks.
  TestForm& other = app.CreateForm<TestForm>();
};

}  // namespace

// Trace: the index starts at -1; the first SetItemIndex(1) runs the handler with 1; the second
// changes nothing, so the handler does not run; renaming an item runs nothing; SetItemIndex(2)
// runs it with 2.
TEST_F(ControlsTest, SelectionFromCodeRunsHandlerOnlyOnChange) {
  std::vector<int> seen;
  main.R->OnClick = [&](TObject* s) {
    EXPECT_EQ(s, main.R);
    seen.push_back(main.R->ItemIndex());
  };
  EXPECT_EQ(main.R->ItemIndex(), -1);
  main.R->SetItemIndex(1);
  main.R->SetItemIndex(1);
  main.R->SetItem(1, "renamed");
  main.R->SetItemIndex(2);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(main.R->Item(1), "renamed");
}

// userSelect(2) runs the handler, which sees 2 and sets 0 from inside itself, so the handler runs
// again before the first call returns; it sees 0 and stops.
TEST_F(ControlsTest, SelectionSetInsideHandlerRunsItNested) {
  std::vector<int> entered;
  main.R->OnClick = [&](TObject*) {
    entered.push_back(main.R->ItemIndex());
    if (main.R->ItemIndex() == 2) main.R->SetItemIndex(0);
  };
  main.R->userSelect(2);
  EXPECT_EQ(entered, (std::vector<int>{2, 0}));
  EXPECT_EQ(main.R->ItemIndex(), 0);
}

// Trace: the box starts ticked, so SetChecked(true) is no change (0 clicks); the quiet set unticks
// with no click; SetChecked(true) ticks (1); the user's click unticks (2).
TEST_F(ControlsTest, CheckBoxFromCodeRunsHandlerQuietSetDoesNot) {
  int clicks = 0;
  main.C->OnClick = [&](TObject*) { ++clicks; };
  EXPECT_TRUE(main.C->Checked());  // from the layout
  main.C->SetChecked(true);
  EXPECT_EQ(clicks, 0);
  main.C->SetCheckedQuietly(false);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(main.C->Checked());
  main.C->SetChecked(true);
  main.C->userClick();
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(main.C->Checked());
}

// Item 0 is ticked and then disabled: the user's toggle is refused and the tick stays, yet the
// item still becomes the selection. Clear empties the list and drops the selection back to -1.
TEST_F(ControlsTest, LockedItemsKeepTheirTickButCanBeFocused) {
  main.L->Add("a.itl");
  main.L->Add("b.txt");
  main.L->SetChecked(0, true);
  main.L->SetItemEnabled(0, false);
  EXPECT_FALSE(main.L->userToggle(0));
  EXPECT_TRUE(main.L->Checked(0));
  EXPECT_EQ(main.L->ItemIndex(), 0);
  EXPECT_TRUE(main.L->userToggle(1));
  EXPECT_TRUE(main.L->Checked(1));
  main.L->Clear();
  EXPECT_EQ(main.L->Count(), 0);
  EXPECT_EQ(main.L->ItemIndex(), -1);
}

// Between BeginUpdate and the matching EndUpdate the backend hears nothing; the end tells it
// once, and only when something changed.
TEST_F(ControlsTest, AListUpdateIsShownOnceAtItsEnd) {
  main.L->Add("a.itl");
  // Counted after the first Add, so only changes made inside the updates are measured.
  const int before = backend.changes;
  main.L->BeginUpdate();
  main.L->Clear();
  main.L->Add("b.txt");
  main.L->BeginUpdate();
  main.L->Add("c.itl");
  main.L->SetChecked(1, true);
  main.L->SetItemEnabled(1, false);
  main.L->EndUpdate();
  // Two BeginUpdate calls are under way here, so the first EndUpdate only closes the inner one.
  EXPECT_EQ(backend.changes, before) << "an inner update's end is not the end";
  main.L->SetItemIndex(0);
  main.L->EndUpdate();
  EXPECT_EQ(backend.changes, before + 1);
  EXPECT_EQ(main.L->Count(), 2);
  EXPECT_EQ(main.L->Item(1), "c.itl");
  EXPECT_TRUE(main.L->Checked(1));
  EXPECT_FALSE(main.L->ItemEnabled(1));
  EXPECT_EQ(main.L->ItemIndex(), 0);

  // The item is already ticked, so this update changed nothing; its end tells the backend nothing,
  // and the extra EndUpdate with no update open is ignored.
  main.L->BeginUpdate();
  main.L->SetChecked(1, true);  // as it was
  main.L->EndUpdate();
  main.L->EndUpdate();  // no update under way
  EXPECT_EQ(backend.changes, before + 1);
  main.L->Add("d.txt");
  EXPECT_EQ(backend.changes, before + 2) << "after the update, each change is shown at once";
}

// A full stop is added only to "Disk full". The message ending in a quote, the one ending in '.'
// or '!', and the empty one are shown as thrown.
TEST_F(ControlsTest, UserHandlerFailureIsShownAndGoesNoFurther) {
  struct Case {
    const char* thrown;
    const char* shown;
  };
  const Case cases[] = {
      {"Failed to get data for 'First Use'", "Failed to get data for 'First Use'"},
      {"Disk full", "Disk full."},
      {"Ends with a full stop.", "Ends with a full stop."},
      {"Ends with a bang!", "Ends with a bang!"},  // '!' sorts before '.'
      {"", ""},
  };
  for (const Case& c : cases) {
    reporter.messages.clear();
    // Stays false unless something after the throw runs.
    bool after = false;
    main.B->OnClick = [&](TObject*) {
      throw std::runtime_error(c.thrown);
      after = true;
    };
    main.B->userClick();
    // On a failure, the thrown text names the case that failed.
    ASSERT_EQ(reporter.messages.size(), 1u) << c.thrown;
    EXPECT_EQ(reporter.messages[0], c.shown);
    EXPECT_FALSE(after);
  }
}

// R's handler throws inside SetItemIndex, called from B's handler. The failure leaves
// SetItemIndex, skips SetCaption, and is reported once, with its full stop, through the user's
// click.
TEST_F(ControlsTest, FailureInCodeSetSelectionReachesTheOuterHandler) {
  main.R->OnClick = [&](TObject*) { throw std::runtime_error("inner"); };
  main.B->OnClick = [&](TObject*) {
    main.R->SetItemIndex(1);
    main.C->SetCaption("not reached");
  };
  main.B->userClick();
  EXPECT_EQ(reporter.messages, (std::vector<std::string>{"inner."}));
  EXPECT_NE(main.C->Caption(), "not reached");
}

// The key code and the shift flags reach the handler unchanged.
TEST_F(ControlsTest, EditKeyDownReachesHandlerWithKeyAndShift) {
  std::vector<std::pair<int, int>> keys;
  main.E->OnKeyDown = [&](TObject*, std::uint16_t& k, TShiftState s) { keys.emplace_back(k, s); };
  main.E->userKeyDown('A', 0);
  main.E->userKeyDown(VK_RETURN, ssShift | ssCtrl);
  EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{'A', 0}, {VK_RETURN, ssShift | ssCtrl}}));
}

// Only the main window's close terminates the app and asks the backend to quit.
TEST_F(ControlsTest, ClosingTheMainWindowEndsTheProgramOtherWindowsHide) {
  other.Show();
  other.userClose();
  EXPECT_FALSE(other.Showing());
  EXPECT_FALSE(app.Terminated());
  main.Show();
  main.userClose();
  EXPECT_TRUE(app.Terminated());
  EXPECT_TRUE(backend.quitRequested);
}

// The first Show focuses B; after the user focuses E, hiding and showing the form again leaves E
// focused.
TEST_F(ControlsTest, FirstShowFocusesFirstTabStopLaterShowsKeepFocus) {
  other.Show();
  EXPECT_EQ(other.ActiveControl(), other.B);
  other.E->Form()->userFocus(other.E);
  other.Hide();
  other.Show();
  EXPECT_EQ(other.ActiveControl(), other.E);
}

// What a screen reader calls each control of the program's windows: the words the user sees for
// it, wherever they stand (its label, its group's heading, its hint, its own text).
TEST(AccessibleNames, EachControlIsNamedInTheWordsTheUserSees) {
  HeadlessBackend backend;
  RecordingReporter reporter;
  TApplication app{backend, reporter};
  // Both forms are built from the layouts named here, not from TestForm.
  TForm& main = app.CreateForm<TForm>(windowLayout("Main"));
  TForm& dialog = app.CreateForm<TForm>(windowLayout("RenameLibName"));
  const struct {
    TForm& form;
    const char* control;
    const char* name;
    TAccessibleRole role;
  } cases[] = {
      {main, "CheckListBox1", "Files to move", TAccessibleRole::arDefault},     // its label
      {main, "LibGroup", "Available libraries", TAccessibleRole::arDefault},    // its label
      {main, "GroupBox1", "Options", TAccessibleRole::arDefault},  // the label over blank spaces
      {main, "SpeedButton1", "Help", TAccessibleRole::arDefault},               // its hint
      {main, "SpeedButton2", "Molvane on the web", TAccessibleRole::arLink},
      {main, "Button2", "Make library active", TAccessibleRole::arDefault},     // its text
      {main, "CheckBox2", "Copy contents of current library into new library", TAccessibleRole::arDefault},
      {main, "Image1", "", TAccessibleRole::arDecoration},
      {dialog, "Edit1", "Library name", TAccessibleRole::arDefault},  // "Library name:"
      {dialog, "Button1", "Cancel", TAccessibleRole::arDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const TControl* control = c.form.FindControl(c.control);
    // Inside the loop, ASSERT returns from the whole test, so no case after a missing control is
    // checked.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->AccessibleName(), c.name);
    EXPECT_EQ(control->AccessibleRole(), c.role);
  }
}
