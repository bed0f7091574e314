// The second start-up baseline: the program's main window written directly with Qt Widgets, as a
// plain Qt program would: the same layout data, fonts, skin, pictures and contents (the five
// slots from the libraries root, the active library's files in the file list), with none of our
// control layer, store or registry. The active library is named on the command line.
//   molvane_bench_plain_window <libraries root> <active library>
// Prints "paint_ns <monotonic clock at first paint> size <width> <height> items <file list>"
// and ends.
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EmbeddedResources.h"
#include "FirstPaint.h"
#include "layout/Layout.h"

namespace {

// Each listed file name is compared exactly, including case, against these names. A match is shown
// ticked and cannot be unticked.
const char* const kDatabase[] = {"iTunes Library.itl", "iTunes Music Library.xml",
                                 "iTunes Library Extras.itdb", "iTunes Library Genius.itdb"};

// Passing the length keeps bytes after an embedded NUL that a C-string conversion would drop.
QString text(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// Takes the named embedded resource's bytes as a QByteArray. This QByteArray constructor copies
// them, so the result owns its data.
QByteArray resource(const std::string& name) {
  const std::string_view data = embeddedResource(name);
  return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

// The layout's face where installed, else its first installed fallback.
QFont fontOf(const LayoutFont& f) {
  // The installed family list is read on the first call only and reused for every later font.
  static const QStringList installed = QFontDatabase::families();
  QString family = text(f.face);
  // The loop stops at the first installed candidate. When none is installed, the last fallback is
  // kept, or the face itself when there are no fallbacks.
  for (auto it = f.fallbacks.begin(); !installed.contains(family) && it != f.fallbacks.end(); ++it)
    family = text(*it);
  QFont font(family);
  // The height is taken as pixels, not points, so text size does not follow the screen's DPI.
  font.setPixelSize(f.height);
  font.setBold(f.bold);
  return font;
}

// A glyph whose bottom-left pixel's colour is transparent.
QIcon glyph(const std::string& name) {
  const QImage image = QImage::fromData(resource(name), "BMP");
  QPixmap pixmap = QPixmap::fromImage(image);
  // The corner read is column 0, row height-1. For a 16x16 glyph that is (0,15).
  pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, image.height() - 1)));
  return QIcon(pixmap);
}

QIcon applicationIcon() {
  QByteArray bytes = resource("MAINICON.ico");
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "ICO");
  QIcon icon;
  // Every image in the icon file is added, so Qt can pick the nearest size for each use. The loop
  // also ends at the first image it cannot jump to.
  for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
    icon.addPixmap(QPixmap::fromImage(reader.read()));
  return icon;
}

// Lists the names directly inside folder, skipping any that start with a dot. With folders true it
// keeps only subfolders, otherwise only the rest. The order is the iterator's and is not sorted.
std::vector<std::string> entries(const std::filesystem::path& folder, bool folders) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.front() != '.' && e.is_directory() == folders) names.push_back(name);
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  // The QApplication constructor has already taken Qt's own options out of argv, so only the two
  // paths are counted.
  if (argc != 3) {
    std::fprintf(stderr, "usage: molvane_bench_plain_window <libraries root> <active library>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::string active = argv[2];

  // Style, stylesheet and icon are set before any widget exists, so every widget is built with
  // them.
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  qt.setStyleSheet(QString::fromUtf8(resource("Molvane.qss")));
  QApplication::setWindowIcon(applicationIcon());
  const Layout& layout = windowLayout("Main");

  QWidget window;
  window.setWindowTitle(text(layout.prop("caption")));
  window.setFixedSize(layout.clientWidth, layout.clientHeight);
  window.setFont(fontOf(*layout.findFont(layout.font)));
  // Maps each control name to its widget, seeded with the form so that top-level controls find
  // their parent. A control must come after its parent in layout.controls, or at() throws
  // std::out_of_range.
  std::map<std::string, QWidget*> widgets{{layout.formName, &window}};
  QListWidget* files = nullptr;
  QButtonGroup* slotButtons = nullptr;
  QWidget* firstStop = nullptr;
  QLabel* indicator = nullptr;
  for (const LayoutControl& c : layout.controls) {
    QWidget* parent = widgets.at(c.parent);
    QWidget* w = nullptr;
    if (c.kind == "TLabel") {
      auto* label = new QLabel(text(c.text), parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      w = label;
    } else if (c.kind == "TButton") {
      w = new QPushButton(text(c.text), parent);
    } else if (c.kind == "TSpeedButton") {
      auto* button = new QToolButton(parent);
      button->setAutoRaise(true);
      button->setFocusPolicy(Qt::NoFocus);
      const QIcon icon = glyph(c.prop("glyph"));
      button->setIcon(icon);
      // The icon size is the glyph's own size, so the bitmap is shown unscaled.
      button->setIconSize(icon.availableSizes().value(0));
      w = button;
    } else if (c.kind == "TImage") {
      // The picture's label is kept as the indicator, which is moved beside the active slot later.
      indicator = new QLabel(parent);
      indicator->setPixmap(
          QPixmap::fromImage(QImage::fromData(resource(c.prop("picture")), "BMP")));
      w = indicator;
    } else if (c.kind == "TCheckListBox") {
      files = new QListWidget(parent);
      files->setUniformItemSizes(true);
      files->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      w = files;
    } else if (c.kind == "TRadioGroup") {
      auto* box = new QGroupBox(parent);
      slotButtons = new QButtonGroup(box);
      // Worked example: a font 13 high gives lineHeight 15, and a box 135 high gives usable 115.
      // With five items each row is 23, so radio i sits at y 16 + 23*i.
      const int lineHeight = layout.findFont(c.font)->height + 2;
      const int usable = c.height - lineHeight - 5;
      const int row = usable / static_cast<int>(c.items.size());
      for (size_t i = 0; i < c.items.size(); ++i) {
        auto* radio = new QRadioButton(text(c.items[i]), box);
        radio->setGeometry(8, lineHeight + 1 + row * static_cast<int>(i), c.width - 10, row);
        // The button id is the item index, which is how slotButtons->button(i) finds a slot later.
        slotButtons->addButton(radio, static_cast<int>(i));
      }
      w = box;
    } else if (c.kind == "TGroupBox") {
      w = new QGroupBox(text(c.text), parent);
    } else if (c.kind == "TCheckBox") {
      auto* box = new QCheckBox(text(c.text), parent);
      box->setChecked(c.prop("checked") == "1");
      w = box;
    }
    // The layout's rectangle is applied to every kind, after the widget's own setup.
    w->setGeometry(c.left, c.top, c.width, c.height);
    // Controls whose font is not found keep the window font set on the form.
    if (const LayoutFont* f = layout.findFont(c.font)) {
      w->setFont(fontOf(*f));
      // A label is never narrower than its text.
      if (c.kind == "TLabel") w->resize(std::max(c.width, w->sizeHint().width()), c.height);
      // A negative red marks a font without its own colour. Only the WindowText role is changed.
      if (f->red >= 0) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, QColor(f->red, f->green, f->blue));
        w->setPalette(p);
      }
    }
    if (c.cursor == "handpoint") w->setCursor(Qt::PointingHandCursor);
    // These kinds are lowered beneath their siblings, so an overlapping button or box is drawn
    // over them.
    if (c.kind == "TLabel" || c.kind == "TImage" || c.kind == "TSpeedButton") w->lower();
    // The top-level control with tab order 0 is given focus once the window is shown.
    if (c.parent == layout.formName && c.tabOrder == 0) firstStop = w;
    widgets[c.name] = w;
  }

  // The libraries in the first slots, the active one selected and marked; its files listed, the
  // database files ticked and locked.
  const std::vector<std::string> libraries = entries(root, true);
  // When active is not among the first five folders, slot 0 stays selected and its files are
  // listed.
  int activeSlot = 0;
  // Only the first five folders, in iterator order, fill slots. Any later folders are not shown.
  for (size_t i = 0; i < libraries.size() && i < 5; ++i) {
    slotButtons->button(static_cast<int>(i))->setText(text(libraries[i]));
    if (libraries[i] == active) activeSlot = static_cast<int>(i);
  }
  slotButtons->button(activeSlot)->setChecked(true);
  // Only the vertical position follows the slot. Slot 2, for example, puts the indicator at y 96.
  indicator->move(indicator->x(), 48 + 24 * activeSlot);
  QStringList names;
  for (const std::string& name : entries(root / libraries[static_cast<size_t>(activeSlot)], false))
    names << text(name);
  // Painting is held off while items are added and flagged, so the list repaints once.
  files->setUpdatesEnabled(false);
  files->addItems(names);
  for (int i = 0; i < files->count(); ++i) {
    QListWidgetItem* item = files->item(i);
    const std::string name = item->text().toStdString();
    const bool database =
        std::find(std::begin(kDatabase), std::end(kDatabase), name) != std::end(kDatabase);
    // Database files lack ItemIsUserCheckable, so the user cannot untick them. setCheckState still
    // shows them ticked.
    item->setFlags(database ? Qt::ItemIsSelectable | Qt::ItemIsEnabled
                            : Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(database ? Qt::Checked : Qt::Unchecked);
  }
  files->setUpdatesEnabled(true);

  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  // The window is centred on the primary screen's available area, which excludes panels and
  // taskbars.
  window.move(desktop.center() - window.rect().center());
  // The callback receives the first-paint time, prints the line, and quits the event loop so the
  // process ends straight after.
  FirstPaint watch(window, [&](long long at) {
    std::printf("paint_ns %lld size %d %d items %d\n", at, window.width(), window.height(),
                files->count());
    std::fflush(stdout);
    QApplication::quit();
  });
  window.show();
  if (firstStop) firstStop->setFocus();
  return QApplication::exec();
}
