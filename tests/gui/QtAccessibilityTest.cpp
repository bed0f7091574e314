#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QPalette>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "Fakes.h"
#include "TestForm.h"
#include "controls/TApplication.h"
#include "layout/Layout.h"
#include "qt/QtBackend.h"

namespace {

struct QtAccessibilityTest : ::testing::Test {
  QtBackend backend;
  RecordingReporter reporter;
  TApplication app{backend, reporter};
  TestForm& form = app.CreateForm<TestForm>();

  QWidget* widget(TControl* c) { return backend.widgetOf(*c); }
  QAbstractButton* radio(int i) { return widget(form.R)->findChild<QButtonGroup*>()->button(i); }
  static QAccessibleInterface* spoken(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
  void SetUp() override {
    form.Show();
    backend.flush();
  }
  void TearDown() override {
    form.Hide();
  }
};

// A screen reader's action on a control runs the handler a click runs, and the control then
// holds what the widget shows.
TEST_F(QtAccessibilityTest, AnAssistiveActionRunsTheSameHandlerAsAClick) {
  int radioClicks = 0, boxClicks = 0, buttonClicks = 0;
  form.R->OnClick = [&](TObject*) { ++radioClicks; };
  form.C->OnClick = [&](TObject*) { ++boxClicks; };
  form.B->OnClick = [&](TObject*) { ++buttonClicks; };
  const struct {
    const char* what;
    std::function<QWidget*()> target;
    QString action;
    std::function<bool()> done;
  } cases[] = {
      {"a radio button toggled", [&] { return radio(2); }, QAccessibleActionInterface::toggleAction(),
       [&] { return form.R->ItemIndex() == 2 && radioClicks == 1; }},
      {"another radio button toggled", [&] { return radio(4); },
       QAccessibleActionInterface::toggleAction(),
       [&] { return form.R->ItemIndex() == 4 && radioClicks == 2 && !radio(2)->isChecked(); }},
      {"a check box toggled", [&] { return widget(form.C); }, QAccessibleActionInterface::toggleAction(),
       [&] { return !form.C->Checked() && boxClicks == 1; }},
      {"a push button pressed", [&] { return widget(form.B); }, QAccessibleActionInterface::pressAction(),
       [&] { return buttonClicks == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QAccessibleInterface* a = spoken(c.target());
    ASSERT_TRUE(a && a->actionInterface());
    ASSERT_TRUE(a->actionInterface()->actionNames().contains(c.action));
    a->actionInterface()->doAction(c.action);
    // A press is animated: the click comes a moment later.
    EXPECT_TRUE(QTest::qWaitFor(c.done, 2000));
  }
}

TEST_F(QtAccessibilityTest, AHandlerThatMovesTheSelectionBackIsShownToTheScreenReader) {
  form.R->SetItemIndex(1);
  form.R->OnClick = [&](TObject*) {
    if (form.R->ItemIndex() == 3) form.R->SetItemIndex(1);
  };
  backend.flush();
  spoken(radio(3))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  backend.flush();
  EXPECT_EQ(form.R->ItemIndex(), 1);
  EXPECT_TRUE(spoken(radio(1))->state().checked);
  EXPECT_FALSE(spoken(radio(3))->state().checked);
}

// What Qt reads of each control is what the control holds, however often it changes. (That the
// changes are announced takes a screen reader listening: tests/e2e hears them on the bus.)
TEST_F(QtAccessibilityTest, NamesAndDescriptionsFollowTheControls) {
  form.R->SetItemAccessibleName(1, "b, active");
  form.C->SetAccessibleDescription("What the option does.");
  backend.flush();
  EXPECT_EQ(spoken(radio(1))->text(QAccessible::Name), "b, active");
  EXPECT_EQ(spoken(radio(0))->text(QAccessible::Name), "a");
  EXPECT_EQ(radio(1)->text(), "b") << "the label the user sees stays as it is";
  EXPECT_EQ(spoken(widget(form.C))->text(QAccessible::Description), "What the option does.");
  EXPECT_EQ(spoken(widget(form.C))->text(QAccessible::Name), "Opt");

  form.R->SetItemAccessibleName(1, "");
  form.R->SetItemAccessibleName(2, "c, active");
  form.R->SetItem(2, "cc");
  backend.flush();
  EXPECT_EQ(spoken(radio(1))->text(QAccessible::Name), "b");
  EXPECT_EQ(spoken(radio(2))->text(QAccessible::Name), "c, active");
}

// The file list's rows read as the control holds them; a locked row is read-only and offers no
// action, a free one is toggled by its action as a click on its box toggles it.
TEST_F(QtAccessibilityTest, RowsReadTheirTickAndOnlyFreeRowsCanBeToggled) {
  form.L->Add("x.itl");
  form.L->Add("y.txt");
  form.L->SetChecked(0, true);
  form.L->SetItemEnabled(0, false);
  backend.flush();
  QAccessibleInterface* list = spoken(widget(form.L));
  ASSERT_EQ(list->childCount(), 2);
  QAccessibleInterface* locked = list->child(0);
  QAccessibleInterface* free = list->child(1);
  EXPECT_EQ(list->indexOfChild(free), 1);
  EXPECT_EQ(free->parent()->object(), widget(form.L));
  EXPECT_EQ(locked->text(QAccessible::Name), "x.itl");
  EXPECT_EQ(locked->role(), QAccessible::ListItem);
  EXPECT_TRUE(locked->state().checked);
  EXPECT_TRUE(locked->state().readOnly);
  EXPECT_TRUE(locked->actionInterface()->actionNames().isEmpty());
  EXPECT_FALSE(free->state().checked);
  EXPECT_FALSE(free->state().readOnly);

  free->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(form.L->Checked(1));
  backend.flush();
  EXPECT_EQ(qobject_cast<QListWidget*>(widget(form.L))->item(1)->checkState(), Qt::Checked);
  EXPECT_TRUE(free->state().checked);
  locked->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(form.L->Checked(0)) << "a locked row stays ticked";

  // Rows that are gone are no longer valid; the same row of a new list reads the new text.
  form.L->Clear();
  form.L->Add("z.txt");
  backend.flush();
  EXPECT_EQ(list->childCount(), 1);
  EXPECT_FALSE(free->isValid());
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), "z.txt");
}

}  // namespace

namespace {

// The Qt build follows the palette the desktop gives it: a high-contrast or dark one (light text
// on a dark ground) is taken as it is, without the skin or the maroon headings.
TEST(QtDesktopPalette, AReadingPaletteIsTakenAsItIsAndAnOrdinaryOneGetsTheSkin) {
  const QPalette before = QApplication::palette();
  const QString sheet = qApp->styleSheet();
  const struct {
    const char* what;
    QColor ground, text;
    bool skinned;
  } cases[] = {
      {"high contrast, white on black", Qt::black, Qt::white, false},
      {"an ordinary light palette", QColor(239, 239, 239), Qt::black, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QPalette desktop;
    for (auto [ground, text] : {std::pair{QPalette::Window, QPalette::WindowText}, {QPalette::Base, QPalette::Text},
                                {QPalette::Button, QPalette::ButtonText}}) {
      desktop.setColor(ground, c.ground);
      desktop.setColor(text, c.text);
    }
    QApplication::setPalette(desktop);
    qApp->setStyleSheet({});
    {
      QtBackend backend;
      RecordingReporter reporter;
      TApplication app{backend, reporter};
      TForm& main = app.CreateForm<TForm>(windowLayout("Main"));
      const QColor heading = backend.widgetOf(*main.FindControl("Label1"))->palette().color(QPalette::WindowText);
      EXPECT_EQ(!qApp->styleSheet().isEmpty(), c.skinned);
      EXPECT_EQ(heading == QColor(128, 0, 0), c.skinned);
      if (!c.skinned) {
        EXPECT_EQ(heading, c.text);
      }
    }
  }
  QApplication::setPalette(before);
  qApp->setStyleSheet(sheet);
}

}  // namespace
