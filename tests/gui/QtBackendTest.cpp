/*
 * Exercises the Qt backend by driving real widgets with QTest mouse and key events and checking
 * both the widgets and the form's controls. Each test gets a fresh TApplication over a QtBackend
 * and a RecordingReporter, with a TestForm that is shown and flushed before the test and hidden
 * after it. Changes made to controls from code reach their widgets only at backend.flush(), so
 * tests flush before reading widget state. Widgets are looked up with backend.widgetOf and cast
 * with qobject_cast.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <stdexcept>

#include "Fakes.h"
#include "TestForm.h"
#include "controls/TApplication.h"
#include "controls/TButton.h"
#include "controls/TCheckBox.h"
#include "controls/TCheckListBox.h"
#include "controls/TEdit.h"
#include "controls/TRadioGroup.h"
#include "qt/QtBackend.h"

namespace {


// Members initialise in declaration order: app needs backend and reporter to exist, and form needs
// app, so this order must be kept.
struct QtBackendTest : ::testing::Test {
  QtBackend backend;
  RecordingReporter reporter;
  TApplication app{backend, reporter};
  TestForm& form = app.CreateForm<TestForm>();

  template <class W>
  W* widget(TControl* c) {
    // qobject_cast yields null when the control's widget is not a W.
    return qobject_cast<W*>(backend.widgetOf(*c));
  }
  // Buttons react to clicks on their indicator and text, near their left edge.
  static void clickLeft(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }
  // Takes the first QButtonGroup under the group box and returns its button with id i;
  // QButtonGroup::button answers null for an id it does not hold.
  QAbstractButton* radio(int i) { return widget<QGroupBox>(form.R)->findChild<QButtonGroup*>()->button(i); }
  void SetUp() override {
    // Flushing after Show makes the widgets carry the form's state before any test acts on them.
    form.Show();
    backend.flush();
  }
  void TearDown() override { form.Hide(); }
};

}  // namespace

TEST_F(QtBackendTest, WidgetsStandWhereTheLayoutPutsThem) {
  EXPECT_EQ(backend.widgetOf(form)->size(), QSize(300, 200));
  EXPECT_EQ(backend.widgetOf(*form.B)->geometry(), QRect(200, 160, 60, 25));
  EXPECT_EQ(backend.widgetOf(*form.L)->geometry(), QRect(10, 10, 120, 120));
  // Rows of the radio group: equal rows below the caption line.
  EXPECT_EQ(radio(0)->geometry().top(), 14);
  // Each row starts 24 pixels below the one before it.
  EXPECT_EQ(radio(1)->geometry().top() - radio(0)->geometry().top(), 24);
}

TEST_F(QtBackendTest, ClickingARadioRunsTheHandlerAndShowsWhereItLeftTheSelection) {
  int runs = 0;
  form.R->OnClick = [&](TObject*) {
    ++runs;
    // Picking item 4 sends the selection back to item 1 from inside the handler, so the test can
    // see whether the widgets follow a change made during the click.
    if (form.R->ItemIndex() == 4) form.R->SetItemIndex(1);
  };
  clickLeft(radio(2));
  EXPECT_EQ(form.R->ItemIndex(), 2);
  clickLeft(radio(4));
  EXPECT_EQ(form.R->ItemIndex(), 1);
  // Until this flush, the radio buttons may still show the click's own selection.
  backend.flush();
  EXPECT_TRUE(radio(1)->isChecked());
  EXPECT_FALSE(radio(4)->isChecked());
  // Two clicks, yet three runs are expected: the selection change made inside the handler counts
  // as one more.
  EXPECT_EQ(runs, 3);
}

TEST_F(QtBackendTest, NoSelectionShowsNoCheckedRadio) {
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(radio(i)->isChecked());
}

TEST_F(QtBackendTest, LockedItemsCannotBeTickedByMouseOrSpaceButCanBeSelected) {
  form.L->Add("x.itl");
  form.L->Add("y.txt");
  form.L->SetChecked(0, true);
  form.L->SetItemEnabled(0, false);
  backend.flush();
  auto* view = widget<QListWidget>(form.L);
  ASSERT_EQ(view->count(), 2);
  // A disabled item loses ItemIsUserCheckable, so the view itself refuses to toggle it.
  EXPECT_FALSE(view->item(0)->flags() & Qt::ItemIsUserCheckable);
  view->setFocus();
  view->setCurrentRow(0);
  QTest::keyClick(view, Qt::Key_Space);
  // Item 0 was ticked before it was locked, so it must still be ticked after Space, while the
  // selection moves to it all the same.
  EXPECT_TRUE(form.L->Checked(0));
  EXPECT_EQ(form.L->ItemIndex(), 0);
  view->setCurrentRow(1);
  QTest::keyClick(view, Qt::Key_Space);
  EXPECT_TRUE(form.L->Checked(1));
  EXPECT_EQ(view->item(1)->checkState(), Qt::Checked);
}

TEST_F(QtBackendTest, CheckBoxClickRunsHandlerFailureGoesToTheReporter) {
  // The exception must not escape the Qt click; the expectation below wants its message in
  // reporter.messages.
  form.C->OnClick = [](TObject*) { throw std::runtime_error("Failed to set data for 'Copy Content'"); };
  clickLeft(widget<QCheckBox>(form.C));
  EXPECT_FALSE(form.C->Checked());  // ticked in the layout, unticked by the click
  EXPECT_EQ(reporter.messages, (std::vector<std::string>{"Failed to set data for 'Copy Content'"}));
}

TEST_F(QtBackendTest, EditKeysReachTheHandlerAndTextFollowsTyping) {
  std::vector<int> keys;
  std::string textAtEnter;
  form.E->OnKeyDown = [&](TObject*, std::uint16_t& k, TShiftState) {
    keys.push_back(k);
    if (k == VK_RETURN) textAtEnter = form.E->Text();
  };
  auto* edit = widget<QLineEdit>(form.E);
  edit->setFocus();
  QTest::keyClicks(edit, "ab");
  // Typed "ab" arrives as the key codes 'A' and 'B'; Shift held with Return reports its own key
  // down, code 16, before VK_RETURN.
  QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(keys, (std::vector<int>{'A', 'B', 16, VK_RETURN}));  // Shift goes down first
  EXPECT_EQ(textAtEnter, "ab");
  // Clear changes the control only; the QLineEdit is emptied at the flush that follows.
  form.E->Clear();
  backend.flush();
  EXPECT_EQ(edit->text(), "");
}

TEST_F(QtBackendTest, BringingToFrontRestoresTheMinimisedMainWindow) {
  QWidget* window = backend.widgetOf(form);
  window->showMinimized();
  ASSERT_TRUE(window->isMinimized());
  // BringToFront must un-minimise the window as well as raise it.
  app.BringToFront();
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(QtBackendTest, BringingToFrontShowsNoWindowThatIsNotShown) {
  // A hidden main window must stay hidden, so bringing the program to the front cannot show it.
  form.Hide();
  app.BringToFront();
  EXPECT_FALSE(backend.widgetOf(form)->isVisible());
}

TEST_F(QtBackendTest, ClosingTheMainWindowEndsTheProgram) {
  // Closing the top-level widget directly must set Terminated.
  backend.widgetOf(form)->close();
  EXPECT_TRUE(app.Terminated());
}
