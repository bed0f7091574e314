/*
 * Checks QtReporter's message boxes. Each reporter call blocks in its modal box, so a QTimer
 * started beforehand polls every 10 ms for the active modal QMessageBox. Once it finds one, it
 * records the title, text, icon, buttons and default, then answers with a button, a key or a
 * reject. The tests compare what was seen and what the call returned.
 */
#include "qt/QtReporter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace {

// What the box showed, read while it is up, before the button given is pressed.
struct SeenBox {
  // Stays false if no box ever came up, so tests assert it before trusting the other fields.
  bool shown = false;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QMessageBox::StandardButton> buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Runs show() and, once its box is up, records it and answers with press (or Escape).
SeenBox answerBox(const std::function<void()>& show, QMessageBox::StandardButton press) {
  SeenBox seen;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // On early ticks there may be no modal widget yet, or one that is not a QMessageBox; the tick
    // returns and the next one tries again.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // Stopping first makes each box answered exactly once.
    timer.stop();
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* b : box->buttons()) seen.buttons.push_back(box->standardButton(b));
    // defaultButton may be null, in which case NoButton stays recorded.
    if (box->defaultButton()) seen.defaultButton = box->standardButton(box->defaultButton());
    if (press == QMessageBox::NoButton)
      box->reject();
    else
      box->button(press)->click();
  });
  // The timer must run before show(), because show() returns only once the box has been answered.
  timer.start();
  show();
  return seen;
}

TEST(QtReporterTest, InformationBoxHasTheTitleAnIconAndOneOkButton) {
  QtReporter reporter("Molvane");
  const SeenBox seen =
      answerBox([&] { reporter.showInformation("Start iTunes once."); }, QMessageBox::Ok);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, "Molvane");
  EXPECT_EQ(seen.text, "Start iTunes once.");
  EXPECT_EQ(seen.icon, QMessageBox::Information);
  EXPECT_EQ(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
}

TEST(QtReporterTest, QuestionBoxAsksYesOrNoWithTheDefaultAskedFor) {
  QtReporter reporter("Molvane");
  struct Case {
    bool yesByDefault;
    QMessageBox::StandardButton press;  // NoButton: Escape, which answers No either way
    bool answer;
  };
  // Six cases: each default (No or Yes) answered by Yes, by No and by a reject, which always
  // counts as No.
  for (const Case c : {Case{false, QMessageBox::Yes, true}, Case{false, QMessageBox::No, false},
                       Case{false, QMessageBox::NoButton, false},
                       Case{true, QMessageBox::Yes, true}, Case{true, QMessageBox::No, false},
                       Case{true, QMessageBox::NoButton, false}}) {
    // Starts opposite the expected answer, so a call that never assigns it fails the check.
    bool answer = !c.answer;
    const SeenBox seen = answerBox(
        [&] {
          answer = c.yesByDefault ? reporter.askYesNoDefaultYes("Switch anyway?")
                                  : reporter.askYesNo("Switch anyway?");
        },
        c.press);
    ASSERT_TRUE(seen.shown);
    // Printing c.press tells which of the six cases failed.
    EXPECT_EQ(answer, c.answer) << c.press;
    EXPECT_EQ(seen.title, "Molvane");
    EXPECT_EQ(seen.text, "Switch anyway?");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons.size(), 2);
    EXPECT_TRUE(seen.buttons.contains(QMessageBox::Yes));
    EXPECT_TRUE(seen.buttons.contains(QMessageBox::No));
    EXPECT_EQ(seen.defaultButton, c.yesByDefault ? QMessageBox::Yes : QMessageBox::No);
  }
}

}  // namespace

// The offered button besides OK: chosen by a click or by its letter; OK, Enter and Escape
// decline it.
TEST(QtReporterTest, AnOfferedButtonStandsBesideOkWhichIsTheDefault) {
  QtReporter reporter("Molvane");
  enum class Answer { Offered, Ok, Enter, Escape, Letter };
  for (const Answer way : {Answer::Offered, Answer::Ok, Answer::Enter, Answer::Escape, Answer::Letter}) {
    // Starts opposite the expected result for this way of answering.
    bool chosen = way != Answer::Offered && way != Answer::Letter;
    QStringList captions;
    QString defaultCaption, text;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      timer.stop();
      text = box->text();
      QAbstractButton* offered = nullptr;
      for (QAbstractButton* b : box->buttons()) {
        captions.push_back(b->text());
        // The offered button has no standard role, so standardButton gives NoButton; that is how
        // it is told apart from OK.
        if (box->standardButton(b) == QMessageBox::NoButton) offered = b;
      }
      if (box->defaultButton()) defaultCaption = box->defaultButton()->text();
      switch (way) {
        case Answer::Offered: offered->click(); break;
        case Answer::Ok: box->button(QMessageBox::Ok)->click(); break;
        // Return presses the default button, which the test expects to be OK.
        case Answer::Enter: QTest::keyClick(box, Qt::Key_Return); break;
        case Answer::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
        // Alt+O works because the caption "&Open folder" marks O as the button's shortcut letter.
        case Answer::Letter: QTest::keyClick(box, Qt::Key_O, Qt::AltModifier); break;
      }
    });
    timer.start();
    chosen = reporter.showInformationOffering("Exported.", "&Open folder");
    // The enum is cast to int so a failure prints which way of answering it was.
    EXPECT_EQ(chosen, way == Answer::Offered || way == Answer::Letter) << static_cast<int>(way);
    EXPECT_EQ(text, "Exported.");
    EXPECT_EQ(captions.size(), 2);
    EXPECT_TRUE(captions.contains("&Open folder"));
    EXPECT_EQ(defaultCaption, "OK");
  }
}
