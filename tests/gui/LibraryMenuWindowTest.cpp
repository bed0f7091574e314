// The library list's context menu, its keys and the rename dialog as the Qt backend draws them:
// a right-click on a slot's radio button selects it and opens the menu there, a letter chooses
// an item, the Menu key opens it once, F2 and Delete work while a slot has the focus, and the
// rename dialog is modal, owned by the main window, with the name selected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "DatabaseFiles.h"
#include "QtProgram.h"
#include "TempDir.h"

namespace {

struct LibraryMenuWindow : ::testing::Test {
  QtProgram program;

  void SetUp() override {
    for (const char* library : {"Lib 1", "Lib 2"})
      program.library(library, {"iTunes Library.itl", "iTunes Music Library.xml"});
    program.setActive("Lib 1");
    program.start();
  }
  TForm1& main() { return program.form1(); }
  QRadioButton* radio(int slot) {
    return program.widget(main().LibGroup)->findChildren<QRadioButton*>().at(slot);
  }
  // Runs what the user does once the next popup menu or modal window is up.
  static void whenUp(std::function<void()> act) { QTimer::singleShot(0, std::move(act)); }
  static QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  static QWidget* renameDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == "Rename library") return w;
    return nullptr;
  }
  static std::vector<std::string> items(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions())
      out.push_back(a->isSeparator() ? "-"
                                     : a->text().toStdString() + (a->isEnabled() ? "" : " (grey)"));
    return out;
  }
};

}  // namespace

TEST_F(LibraryMenuWindow, ARightClickSelectsTheSlotAndItsLetterRenames) {
  const int slot = program.slotOf("Lib 2");
  std::vector<std::string> shown;
  std::string selectedText;
  bool modal = false, owned = false;
  whenUp([&] {
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    shown = items(menu);
    whenUp([&] {
      QWidget* dialog = renameDialog();
      ASSERT_NE(dialog, nullptr);
      modal = dialog->isModal();
      owned = dialog->parentWidget() == program.window();
      auto* edit = dialog->findChild<QLineEdit*>();
      selectedText = edit->selectedText().toStdString();
      QTest::keyClicks(edit, "Lib Two");  // replaces the selected name
      QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::keyClick(menu, Qt::Key_N);
  });
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), radio(slot)->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(radio(slot), &click);

  EXPECT_EQ(shown, (std::vector<std::string>{"&Make library active",
                                             "Make active and start &iTunes", "Re&name library...",
                                             "&Remove library...", "&Open library folder",
                                             "E&xport library...",
                                             "Create desktop s&hortcut (grey)", "-",
                                             "Add library from &folder...", "-",
                                             "&Undo last switch... (grey)"}));
  EXPECT_TRUE(modal);
  EXPECT_TRUE(owned);
  EXPECT_EQ(selectedText, "Lib 2");
  EXPECT_TRUE(std::filesystem::is_directory(program.librariesRoot / "Lib Two"));
  EXPECT_EQ(main().LibGroup->ItemIndex(), program.slotOf("Lib Two"));
  program.qt.flush();
  EXPECT_EQ(radio(program.slotOf("Lib Two"))->text(), "Lib Two");
  EXPECT_TRUE(radio(program.slotOf("Lib Two"))->isChecked());
  EXPECT_TRUE(program.reporter.messages.empty());
}

TEST_F(LibraryMenuWindow, TheMenuKeyOpensTheMenuOnceAndF2AndDeleteWork) {
  const int active = program.slotOf("Lib 1");
  radio(active)->setFocus();
  int menus = 0;
  whenUp([&] {
    if (QMenu* menu = openMenu()) {
      ++menus;
      // "Remove library..." is greyed for the active library.
      EXPECT_EQ(items(menu)[3], "&Remove library... (grey)");
      menu->close();
    }
  });
  QTest::keyClick(radio(active), Qt::Key_Menu);
  QApplication::processEvents();
  EXPECT_EQ(menus, 1);

  // Delete on the active library says what to do; on another it asks first.
  QTest::keyClick(radio(active), Qt::Key_Delete);
  ASSERT_EQ(program.reporter.informations.size(), 1u);
  EXPECT_NE(program.reporter.informations[0].find("Make another library active first"),
            std::string::npos);
  const int other = program.slotOf("Lib 2");
  main().LibGroup->userSelect(other);
  program.qt.flush();
  QTest::keyClick(radio(other), Qt::Key_Delete);
  ASSERT_EQ(program.reporter.questions.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(program.librariesRoot / "Lib 2")) << "the answer was No";

  // F2 opens the rename dialog; Escape closes it with nothing changed.
  bool opened = false;
  whenUp([&] {
    if (QWidget* dialog = renameDialog()) {
      opened = true;
      QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Escape);
    }
  });
  QTest::keyClick(radio(other), Qt::Key_F2);
  EXPECT_TRUE(opened);
  EXPECT_EQ(renameDialog(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(program.librariesRoot / "Lib 2"));
}

// "Add library from folder..." by its letter: Qt's own folder dialog, captioned, opens at the
// music folder; a typed path and Enter choose it, and the name dialog comes with its name.
TEST_F(LibraryMenuWindow, TheFolderPickerIsDrivenByTheKeyboard) {
  const std::filesystem::path chooser = program.temp.path() / "Chooser" / "Old Library";
  std::filesystem::create_directories(chooser);
  writeText(chooser / "iTunes Library.itl", libraryFileBytes("the chooser's library"));
  QString title, opened;
  bool modal = false;
  whenUp([&] {
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    whenUp([&] {
      auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(picker, nullptr);
      title = picker->windowTitle();
      opened = picker->directory().absolutePath();
      modal = picker->isModal() && picker->parentWidget() == program.window();
      // The name box, which has the focus on a display (the offscreen platform gives none).
      auto* typed = picker->findChild<QLineEdit*>("fileNameEdit");
      if (!typed) {
        picker->reject();
        FAIL() << "the picker has no name box";
      }
      // The path as the end-to-end tests type it key by key; Enter chooses it.
      typed->setText(QString::fromStdString(chooser.string()));
      QTest::keyClick(typed, Qt::Key_Return);
    });
    QTest::keyClick(menu, Qt::Key_F);
  });
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), radio(0)->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(radio(0), &click);

  EXPECT_EQ(title, "Add library from folder");
  EXPECT_EQ(opened, QDir(QString::fromStdString(program.music.string())).absolutePath());
  EXPECT_TRUE(modal);
  EXPECT_EQ(program.reporter.informations, std::vector<std::string>{});
  EXPECT_TRUE(program.form2().Showing());
  EXPECT_EQ(program.form2().SourceFolder(), toProgramPath(chooser));
  EXPECT_EQ(program.form2().Edit1->Text(), "Old Library");
}

// A folder dragged from a file manager onto the window: the same as choosing it.
TEST_F(LibraryMenuWindow, AFolderDroppedOntoTheWindowIsBroughtIn) {
  const std::filesystem::path chooser = program.temp.path() / "Dropped Library";
  std::filesystem::create_directories(chooser);
  writeText(chooser / "iTunes Library.itl", libraryFileBytes("the chooser's library"));
  QWidget* window = program.window();
  EXPECT_TRUE(window->acceptDrops());
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(chooser.string()) + "/")});
  // Over the file list, which takes no drops of its own.
  const QPoint at = program.inWindow(main().CheckListBox1).center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  EXPECT_TRUE(drop.isAccepted());
  QApplication::processEvents();
  EXPECT_TRUE(program.form2().Showing());
  EXPECT_EQ(program.form2().SourceFolder(), toProgramPath(chooser));
  EXPECT_EQ(program.form2().Edit1->Text(), "Dropped Library");

  // A drag of text, not of files, is not taken.
  QMimeData words;
  words.setText("Rock");
  QDragEnterEvent other(at, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &other);
  EXPECT_FALSE(other.isAccepted());
}
