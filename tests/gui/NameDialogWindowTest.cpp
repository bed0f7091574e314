// The name dialog and the main window's push buttons as the Qt backend draws them: the dialog
// belongs to the main window, its client area is the layout's, and Enter presses a focused push
// button in either window while Escape does nothing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "QtProgram.h"

namespace {

struct NameDialogWindow : ::testing::Test {
  QtProgram program;

  void SetUp() override {
    program.library("Lib 1", {"iTunes Library.itl"});
    program.setActive("Lib 1");
    program.start();
  }
  TForm1& main() { return program.form1(); }
  TForm2& dialog() { return program.form2(); }
  QWidget* dialogWindow() { return program.qt.widgetOf(dialog()); }
  void open() {
    main().Button1->userClick();
    program.qt.flush();
    ASSERT_TRUE(dialog().Showing());
  }
};

}  // namespace

// Owned by the main window, the dialog stays above it: the window manager is told it is a
// dialog transient for the main window. It keeps the frame's boxes of the Windows build.
TEST_F(NameDialogWindow, TheDialogBelongsToTheMainWindow) {
  open();
  QWidget* w = dialogWindow();
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->parentWidget(), program.window());
  ASSERT_NE(w->windowHandle(), nullptr);
  EXPECT_EQ(w->windowHandle()->transientParent(), program.window()->windowHandle());
  EXPECT_EQ(w->windowType(), Qt::Dialog);
  for (Qt::WindowType box : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                             Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint})
    EXPECT_TRUE(w->windowFlags() & box) << box;
  EXPECT_FALSE(w->isModal()) << "the main window stays usable";
  EXPECT_EQ(program.window()->windowType(), Qt::Window);
}

// The client area is what the layout's 303 x 69 leaves inside Windows' frame, as in the Win32
// build: the controls stand where the layout puts them, with no empty strip below them.
TEST_F(NameDialogWindow, TheClientAreaIsTheLayoutsWithTheControlsInPlace) {
  open();
  EXPECT_EQ(dialogWindow()->size(), QSize(295, 42));
  const struct {
    const TControl* control;
    QRect rect;
  } rows[] = {{dialog().Edit1, {80, 8, 121, 21}}, {dialog().Button1, {216, 8, 73, 25}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.control->Name());
    EXPECT_EQ(program.inWindow(r.control), r.rect);
  }
  EXPECT_EQ(program.inWindow(dialog().Label1).topLeft(), QPoint(9, 12));
  // As much room below "Cancel" as above it, give or take a pixel.
  EXPECT_EQ(dialogWindow()->height() - (8 + 25), 9);
}

// Enter on a focused push button presses it in either window; Escape presses nothing.
TEST_F(NameDialogWindow, EnterPressesAFocusedPushButtonAndEscapeDoesNothing) {
  // "Add library" opens the dialog.
  program.widget(main().Button1)->setFocus();
  QTest::keyClick(program.widget(main().Button1), Qt::Key_Escape);
  EXPECT_FALSE(dialog().Showing());
  QTest::keyClick(program.widget(main().Button1), Qt::Key_Return);
  EXPECT_TRUE(dialog().Showing());

  // "Cancel" with the focus: Escape keeps the dialog and its text, Enter cancels.
  program.qt.flush();
  auto* edit = qobject_cast<QLineEdit*>(program.widget(dialog().Edit1));
  QTest::keyClicks(edit, "Half typed");
  QWidget* cancel = program.widget(dialog().Button1);
  cancel->setFocus();
  QTest::keyClick(cancel, Qt::Key_Escape);
  EXPECT_TRUE(dialog().Showing());
  EXPECT_EQ(dialog().Edit1->Text(), "Half typed");
  QTest::keyClick(cancel, Qt::Key_Enter);  // the keypad's Enter
  EXPECT_FALSE(dialog().Showing());
  EXPECT_EQ(dialog().Edit1->Text(), "");
  EXPECT_EQ(main().globals().LibCount, 1) << "nothing was added";
}
