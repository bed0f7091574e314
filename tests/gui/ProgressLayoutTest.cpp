// Nothing in the progress dialog is cut off: for the longest titles, file names of every length
// and byte counts up to terabytes, each text measured in its widget's font fits the widget, the
// widgets keep the style's margins inside the dialog and none overlaps another, and the frame has
// room for the title. ctest runs these at the ratio 1 with the other widget tests and again with
// QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "QtProgram.h"
#include "qt/QtProgressDisplay.h"

namespace {

constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB, TiB = 1024 * GiB;

struct LayoutCase {
  const char* what;
  std::string title;
  std::string file;
  std::uint64_t total;
  std::vector<std::uint64_t> done;  // the figures shown, one update each
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

const std::string kLongName =  // as long as a file name can be
    "Recovered " + std::string(231, 'W') + " copy 2.itl";

const LayoutCase kCases[] = {
    {"switch of a small library",
     "Making library active",
     "iTunes Library.itl",
     24 * KiB,
     {0, 1023, 6 * KiB, 24 * KiB}},
    {"switch with the longest database file",
     "Making library active",
     "iTunes Library Genius.itdb",
     1023 * MiB + 1000 * KiB,
     {1023, 1023 * KiB + 1000, 999 * MiB, 1023 * MiB + 1000 * KiB}},
    {"switch of terabytes",
     "Making library active",
     "iTunes Music Library.xml",
     3 * TiB + 1000 * GiB,
     {1023 * GiB + 1000 * MiB, 1023 * MiB + 1000 * KiB, 3 * TiB + 1000 * GiB}},
    {"filling with a long carried file",
     "Filling new library",
     "Live at the Royal Albert Hall (Deluxe Edition, Remastered 2011) - Disc 2 of 3 - Artwork and "
     "Notes.pdf",
     512 * GiB,
     {100 * MiB, 511 * GiB}},
    {"filling with the longest file name",
     "Filling new library",
     kLongName,
     1023 * GiB,
     {1023 * MiB + 1000 * KiB, 1022 * GiB}},
};

bool overlap(const QRect& a, const QRect& b) { return a.intersects(b); }

std::string show(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}

struct ProgressLayout : ::testing::TestWithParam<LayoutCase> {
  QtProgram p;
  QtProgressDisplay progress;

  void SetUp() override {
    p.library("A", {"iTunes Library.itl"});
    p.setActive("A");
    p.start();  // the skin, and the main window the dialog shows over
  }
  void TearDown() override { progress.end(); }

  // What a shown dialog must keep to for one text in its label.
  void expectNothingCutOff(QProgressDialog& d, const LayoutCase& c) {
    QStyle& style = *d.style();
    const QMargins margins(style.pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &d),
                           style.pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, &d),
                           style.pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &d),
                           style.pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, &d));
    const QRect inside = d.rect().marginsRemoved(margins);
    auto* label = d.findChild<QLabel*>();
    auto* bar = d.findChild<QProgressBar*>();
    auto* cancel = d.findChild<QPushButton*>();
    ASSERT_TRUE(label && bar && cancel);

    // The title, with the frame's icon and buttons beside it.
    EXPECT_LE(titleBarWidthFor(d, d.windowTitle()), d.width()) << "title " << c.title;

    // The label's lines: "Copying <file>" and "<done> of <total>", each whole in the label.
    const QFontMetrics text = label->fontMetrics();
    const QStringList lines = label->text().split('\n');
    ASSERT_EQ(lines.size(), 2) << label->text().toStdString();
    const QRect room = label->contentsRect();
    for (const QString& line : lines)
      EXPECT_LE(text.horizontalAdvance(line), room.width()) << line.toStdString();
    EXPECT_LE(text.lineSpacing() + text.height(), room.height());

    // The file's name whole, or with only its middle left out.
    const QString file = QString::fromStdString(c.file);
    ASSERT_TRUE(lines[0].startsWith("Copying ")) << lines[0].toStdString();
    const QString shown = lines[0].mid(8);
    if (shown != file) {
      const QString dots = shown.contains(QChar(0x2026)) ? QString(QChar(0x2026)) : QString("...");
      const qsizetype gap = shown.indexOf(dots);
      ASSERT_GT(gap, 0) << shown.toStdString();
      const QString head = shown.left(gap), tail = shown.mid(gap + dots.size());
      EXPECT_TRUE(file.startsWith(head) && file.endsWith(tail) && !tail.isEmpty())
          << shown.toStdString();
      // Shortened only as far as needed: half the name's own length is always room enough.
      EXPECT_GE(shown.size(), std::min<qsizetype>(file.size(), 24)) << shown.toStdString();
    }

    // "Cancel" with at least an average character of room on each side, and room above and below.
    const QFontMetrics button = cancel->fontMetrics();
    EXPECT_LE(button.horizontalAdvance(cancel->text()) + 2 * button.averageCharWidth(),
              cancel->width())
        << "Cancel is " << show(cancel->geometry());
    EXPECT_LE(button.height() + 4, cancel->height()) << "Cancel is " << show(cancel->geometry());

    // The bar at least as large as it asks to be, so its own figure shows.
    EXPECT_GE(bar->width(), bar->sizeHint().width());
    EXPECT_GE(bar->height(), bar->sizeHint().height());

    // Inside the margins, apart from each other, and all on the screen.
    const std::pair<const char*, QWidget*> children[] = {
        {"label", label}, {"bar", bar}, {"Cancel", cancel}};
    for (const auto& [name, w] : children)
      EXPECT_TRUE(inside.contains(w->geometry()))
          << name << " at " << show(w->geometry()) << " outside " << show(inside);
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = i + 1; j < 3; ++j)
        EXPECT_FALSE(overlap(children[i].second->geometry(), children[j].second->geometry()))
            << children[i].first << " " << show(children[i].second->geometry()) << " and "
            << children[j].first << " " << show(children[j].second->geometry());
    EXPECT_LE(d.width(), d.screen()->availableGeometry().width());
  }
};

TEST_P(ProgressLayout, EveryTextFitsWithTheStylesMargins) {
  const LayoutCase& c = GetParam();
  progress.begin(c.title, c.total);
  QProgressDialog* d = progress.dialog();
  ASSERT_NE(d, nullptr);
  progress.update(c.file, 0);
  d->show();  // as after half a second
  QSize size;
  for (std::uint64_t done : c.done) {
    progress.update(c.file, done);
    QApplication::processEvents();
    SCOPED_TRACE(d->labelText().toStdString());
    expectNothingCutOff(*d, c);
    // The dialog keeps its size while it shows: it never jumps as the figures change.
    if (size.isValid()) {
      EXPECT_EQ(d->size(), size);
    }
    size = d->size();
  }
}

INSTANTIATE_TEST_SUITE_P(ProgressLayout, ProgressLayout, ::testing::ValuesIn(kCases), WhatName{});

}  // namespace
