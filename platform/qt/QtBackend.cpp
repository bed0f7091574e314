#include "QtBackend.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGroupBox>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <map>

#include "EmbeddedResources.h"
#include "QtAccessible.h"
#include "controls/TApplication.h"
#include "controls/TButton.h"
#include "controls/TCheckBox.h"
#include "controls/TCheckListBox.h"
#include "controls/TEdit.h"
#include "controls/TForm.h"
#include "controls/TGroupBox.h"
#include "controls/TImage.h"
#include "controls/TLabel.h"
#include "controls/TRadioGroup.h"
#include "controls/TSpeedButton.h"
#include "layout/Layout.h"

namespace {

QString text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Paths in the program's form have "\\" separators; the system's may have "/".
std::string programPath(const QString& native) {
  QString path = QDir::toNativeSeparators(native);
  path.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return path.toStdString();
}

QString nativePath(const std::string& path) {
  QString native = text(path);
#if !defined(_WIN32)
  native.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
  return native;
}

// The local files and folders a drag carries, in the program's form; none when it carries
// anything else.
std::vector<std::string> droppedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    QString file = url.toLocalFile();
    // A folder's URL may end in a separator; its name is what counts.
    while (file.size() > 1 && file.endsWith(QLatin1Char('/'))) file.chop(1);
    paths.push_back(programPath(file));
  }
  return paths;
}

QByteArray resourceBytes(const std::string& name) {
  std::string_view data = embeddedResource(name);
  return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

// A picture of the layout in its drawing for a device pixel ratio (help.bmp, help-150.bmp, ...),
// marked with the drawing's own ratio so that Qt draws it at the picture's size in the layout.
// A glyph has its bottom-left pixel's colour made transparent, as speed buttons draw them.
QPixmap picturePixmap(const std::string& name, qreal ratio, bool glyph) {
  const ScaledPicture drawing = pictureForRatio(name, ratio);
  const std::string key = drawing.name + (glyph ? "|glyph" : "");
  static std::map<std::string, QPixmap> made;
  if (auto it = made.find(key); it != made.end()) return it->second;
  QPixmap pixmap;
  QImage image = QImage::fromData(resourceBytes(drawing.name), "BMP");
  if (!image.isNull()) {
    pixmap = QPixmap::fromImage(image);
    if (glyph) pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, image.height() - 1)));
    pixmap.setDevicePixelRatio(drawing.percent / 100.0);
  }
  return made.emplace(key, pixmap).first->second;
}

// Draws a picture's drawing for the widget's screen, unscaled where the drawing matches the
// screen's pixel ratio. Centred, the halves of any overhang are rounded toward zero in the
// screen's pixels (a 27-pixel glyph in a 24-pixel button overhangs one pixel left and top, two
// right and bottom); else from the top-left corner.
void drawPicture(QWidget& widget, const std::string& name, bool glyph) {
  if (name.empty()) return;
  const qreal ratio = widget.devicePixelRatioF();
  const QPixmap pixmap = picturePixmap(name, ratio, glyph);
  if (pixmap.isNull()) return;
  QPainter p(&widget);
  QPointF at(0, 0);
  if (glyph) {
    const qreal scale = ratio / pixmap.devicePixelRatio();
    at = {std::trunc((widget.width() * ratio - pixmap.width() * scale) / 2) / ratio,
          std::trunc((widget.height() * ratio - pixmap.height() * scale) / 2) / ratio};
  }
  p.drawPixmap(at, pixmap);
}

QIcon applicationIcon() {
  QIcon icon;
  // The icon's sizes and the 24-pixel image it lacks for title bars at 150 %.
  for (const char* file : {"MAINICON.ico", "MAINICON-150.ico"}) {
    QByteArray bytes = resourceBytes(file);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ICO");
    for (int i = 0; i < reader.imageCount(); ++i) {
      if (!reader.jumpToImage(i)) break;
      QImage image = reader.read();
      if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
  }
  return icon;
}

// A flat picture button: its glyph over the skin's own flat button face.
class SpeedButtonWidget : public QToolButton {
public:
  SpeedButtonWidget(std::string glyph, QWidget* parent) : QToolButton(parent), glyph_(std::move(glyph)) {}

protected:
  void paintEvent(QPaintEvent* e) override {
    QToolButton::paintEvent(e);
    drawPicture(*this, glyph_, true);
  }

private:
  std::string glyph_;
};

// An image: its picture opaque from the top-left corner; what does not fit is cut off.
class ImageWidget : public QWidget {
public:
  ImageWidget(std::string picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {}

protected:
  void paintEvent(QPaintEvent*) override { drawPicture(*this, picture_, false); }

private:
  std::string picture_;
};

// The top-level window of a form: its close box asks the form, which decides. A window with an
// owner stays above it: X11 window managers keep only a dialog above the window it is transient
// for, so it is one, with the minimise and maximise boxes of the Windows frame.
class FormWindow : public QWidget {
public:
  FormWindow(TForm& form, QWidget* owner)
      : QWidget(owner, owner ? Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
                             : Qt::Window),
        form_(form) {}

protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    form_.userClose();
  }
  // Drops reach a form that takes them wherever they land, since its controls take none.
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!droppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (!droppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    const std::vector<std::string> paths = droppedPaths(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    // The dragging program waits for the drop's answer; the handler's boxes come after it.
    QTimer::singleShot(0, this, [this, paths] { form_.userDropFiles(paths); });
  }

private:
  TForm& form_;
};

// Locked items are drawn greyed, tick box included, yet stay selectable.
class LockedItemDelegate : public QStyledItemDelegate {
public:
  LockedItemDelegate(TCheckListBox& list, QObject* parent)
      : QStyledItemDelegate(parent), list_(list) {}

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() < list_.Count() && !list_.ItemEnabled(index.row())) {
      option->state &= ~QStyle::State_Enabled;
      // A skin may colour every item's text alike; a locked item still reads as greyed.
      const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
      option->palette.setColor(QPalette::Text, grey);
      option->palette.setColor(QPalette::HighlightedText, grey.lighter(160));
    }
  }

private:
  TCheckListBox& list_;
};

std::uint16_t virtualKey(const QKeyEvent& e) {
  const int k = e.key();
  if (k == Qt::Key_Return || k == Qt::Key_Enter) return VK_RETURN;
  if (k == Qt::Key_Escape) return VK_ESCAPE;
  if (k == Qt::Key_Space) return VK_SPACE;
  if (k == Qt::Key_Shift) return 16;    // VK_SHIFT
  if (k == Qt::Key_Control) return 17;  // VK_CONTROL
  if (k == Qt::Key_Alt) return 18;      // VK_MENU
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
    return static_cast<std::uint16_t>(k);
  return 0;
}

TShiftState shiftState(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

// A push button: Enter presses it while it has the focus, as the space bar does, as Windows'
// buttons do. Escape does nothing.
class PushButtonWidget : public QPushButton {
public:
  using QPushButton::QPushButton;

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
      e->accept();
      click();
      return;
    }
    QPushButton::keyPressEvent(e);
  }
};

// The edit box: its key-down handler runs before the key does its editing.
class EditWidget : public QLineEdit {
public:
  EditWidget(TEdit& edit, QWidget* parent) : QLineEdit(parent), edit_(edit) {
    // Any change but the program's own (made with signals blocked): typing, pasting, and a
    // screen reader setting the text.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
      if (t.toStdString() != edit_.Text()) edit_.userSetText(t.toStdString());
    });
  }

protected:
  void keyPressEvent(QKeyEvent* e) override {
    edit_.userKeyDown(virtualKey(*e), shiftState(e->modifiers()));
    // The handler may have hidden the window; Enter and Escape do nothing more here.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
      e->accept();
      return;
    }
    QLineEdit::keyPressEvent(e);
  }

private:
  TEdit& edit_;
};


// The library group's radio buttons and the group itself: a right-click asks the group for its
// context menu at that row; the Menu key, Shift+F10, F2 and Delete go to the group as key-downs.
class RadioGroupInput : public QObject {
public:
  RadioGroupInput(TRadioGroup& group, QGroupBox* box) : QObject(box), group_(group), box_(box) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    if (event->type() == QEvent::ContextMenu) {
      auto* e = static_cast<QContextMenuEvent*>(event);
      if (e->reason() == QContextMenuEvent::Keyboard) {
        // The key that asked for it has opened the menu already.
        if (!fromKey_) group_.userKeyDown(VK_APPS, 0);
        return true;
      }
      const QPoint at = widget == box_ ? e->pos() : widget->mapTo(box_, e->pos());
      int row = -1;
      if (auto* radio = qobject_cast<QRadioButton*>(widget)) row = radio->property("row").toInt();
      group_.userContextMenu(row, at.x(), at.y());
      return true;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      auto* e = static_cast<QKeyEvent*>(event);
      const bool press = event->type() == QEvent::KeyPress;
      const TShiftState shift = shiftState(e->modifiers());
      std::uint16_t key = 0;
      if (e->key() == Qt::Key_Menu) key = VK_APPS;
      else if (e->key() == Qt::Key_F10 && shift == ssShift) key = VK_F10;
      else if (e->key() == Qt::Key_F2) key = VK_F2;
      else if (e->key() == Qt::Key_Delete) key = VK_DELETE;
      if (!key) return false;
      if (press) {
        fromKey_ = key == VK_APPS || key == VK_F10;
        group_.userKeyDown(key, shift);
      } else {
        fromKey_ = false;
      }
      return true;
    }
    return false;
  }

private:
  TRadioGroup& group_;
  QGroupBox* box_;
  bool fromKey_ = false;
};

}  // namespace

QSize QtBackend::clientSizeOf(const Layout& layout) {
  // Qt scales the rest of the way itself: the size at 96 dpi.
  const PixelSize client = designClientSize(layout, 96);
  return {client.width, client.height};
}

bool QtBackend::desktopAsksForContrast(const QPalette& palette) {
  return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

QtBackend::QtBackend() : desktopPalette_(desktopAsksForContrast(QGuiApplication::palette())) {
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  // The skin would paint over the colours the user chose to read by.
  const std::string_view skin = desktopPalette_ ? std::string_view() : embeddedResource("Molvane.qss");
  if (!skin.empty()) qApp->setStyleSheet(QString::fromUtf8(skin.data(), static_cast<int>(skin.size())));
  const QIcon icon = applicationIcon();
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
  connect(qApp, &QApplication::focusChanged, this, &QtBackend::onFocusChanged);
  QtAccessible::install();
}

QtBackend::~QtBackend() {
  // The windows are top-level widgets without a parent; their children go with them.
  for (const QPointer<QWidget>& window : windows_) delete window.data();
}

QFont QtBackend::resolveFont(const LayoutFont& font) {
  // Asking the font database for its families is costly; every control asks at start-up.
  static const QStringList installed = QFontDatabase::families();
  QFont f;
  QString family = text(font.face);
  if (!installed.contains(family)) {
    for (const std::string& fallback : font.fallbacks) {
      if (installed.contains(text(fallback))) {
        family = text(fallback);
        break;
      }
    }
  }
  f.setFamily(family);
  f.setPixelSize(font.height);
  f.setBold(font.bold);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

QWidget* QtBackend::widgetOf(const TControl& control) const {
  auto it = widgets_.find(&control);
  return it == widgets_.end() ? nullptr : it->second.data();
}

TControl* QtBackend::controlOf(const QWidget* widget) const {
  auto it = controls_.find(widget);
  return it == controls_.end() ? nullptr : it->second;
}

void QtBackend::formCreated(TForm& form) {
  // Every window but the main one belongs to it, as on Windows.
  QWidget* owner = nullptr;
  if (TForm* main = form.Application().MainForm(); main && main != &form) owner = widgetOf(*main);
  auto* window = new FormWindow(form, owner);
  QtAccessible::markForm(*window);
  windows_.push_back(window);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->setAcceptDrops(static_cast<bool>(form.OnDropFiles));
  widgets_[&form] = window;
  controls_[window] = &form;
  const Layout& layout = form.WindowLayout();
  if (const LayoutFont* f = layout.findFont(layout.font)) window->setFont(resolveFont(*f));
  if (layout.clientWidth) {
    if (layout.prop("border") == "single")
      window->setFixedSize(layout.clientWidth, layout.clientHeight);
    else
      window->resize(layout.clientWidth, layout.clientHeight);
  } else {
    // The window manager draws its own frame around the client area, whatever its size: the
    // client area is the one the Win32 build has inside the frame.
    window->resize(clientSizeOf(layout));
  }
  for (const auto& control : form.Controls()) {
    QWidget* parent = control->Parent() == &form ? window : widgetOf(*control->Parent());
    build(form, *control, parent);
  }
  // Labels, pictures and picture buttons are drawn on the window's own surface, under the
  // child controls.
  for (const auto& control : form.Controls()) {
    const std::string& k = control->Kind();
    if (k == "TLabel" || k == "TImage" || k == "TSpeedButton") widgetOf(*control)->lower();
  }
  // Tab order: the window's tab stops in order, each group's own stops in their place.
  std::vector<TControl*> stops;
  std::function<void(TControl*)> collect = [&](TControl* parent) {
    std::vector<TControl*> level;
    for (const auto& c : form.Controls())
      if (c->Parent() == parent && c->CanFocus()) level.push_back(c.get());
    std::stable_sort(level.begin(), level.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TControl* c : level) {
      if (c->Kind() == "TGroupBox") {
        collect(c);
      } else {
        stops.push_back(c);
      }
    }
  };
  collect(&form);
  for (size_t i = 1; i < stops.size(); ++i)
    QWidget::setTabOrder(widgetOf(*stops[i - 1]), widgetOf(*stops[i]));
  // A label names the control it stands for: a screen reader relates the two.
  for (const auto& control : form.Controls())
    if (auto* label = dynamic_cast<TLabel*>(control.get()); label && !label->FocusControl().empty())
      if (TControl* named = form.FindControl(label->FocusControl()))
        static_cast<QLabel*>(widgetOf(*label))->setBuddy(widgetOf(*named));
  sync(form);
}

void QtBackend::build(TForm& form, TControl& control, QWidget* parent) {
  const Layout& layout = form.WindowLayout();
  const std::string& kind = control.Kind();
  QWidget* w = nullptr;
  if (kind == "TLabel") {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    w = label;
  } else if (kind == "TButton") {
    auto* button = new PushButtonWidget(parent);
    button->setAutoDefault(false);
    auto& b = static_cast<TButton&>(control);
    connect(button, &QPushButton::clicked, this, [&b] { b.userClick(); });
    w = button;
  } else if (kind == "TSpeedButton") {
    auto& b = static_cast<TSpeedButton&>(control);
    auto* button = new SpeedButtonWidget(b.Glyph(), parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // The picture says nothing to a screen reader: the hint names the button.
    button->setToolTip(text(b.Hint()));
    if (b.AccessibleRole() == TAccessibleRole::arLink) QtAccessible::markLink(*button);
    connect(button, &QToolButton::clicked, this, [&b] { b.userClick(); });
    w = button;
  } else if (kind == "TImage") {
    w = new ImageWidget(static_cast<TImage&>(control).Picture(), parent);
  } else if (kind == "TCheckListBox") {
    auto& list = static_cast<TCheckListBox&>(control);
    auto* view = new QListWidget(parent);
    view->setItemDelegate(new LockedItemDelegate(list, view));
    view->setUniformItemSizes(true);
    // Long names are cut at the edge, as the list shows them; no sideways scrolling.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setTextElideMode(Qt::ElideNone);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    QtAccessible::markCheckList(*view, list);
    connect(view, &QListWidget::itemChanged, this, [&list, view](QListWidgetItem* item) {
      const int row = view->row(item);
      if (row < 0 || row >= list.Count()) return;
      const bool shown = item->checkState() == Qt::Checked;
      if (shown != list.Checked(row)) list.userToggle(row);
    });
    connect(view, &QListWidget::currentRowChanged, this, [&list](int row) {
      if (row >= 0 && row < list.Count()) list.userSelect(row);
    });
    w = view;
  } else if (kind == "TRadioGroup") {
    auto& group = static_cast<TRadioGroup&>(control);
    auto* box = new QGroupBox(parent);
    auto* buttons = new QButtonGroup(box);
    buttons->setExclusive(true);
    for (int i = 0; i < group.Count(); ++i) {
      auto* radio = new QRadioButton(box);
      const TRect row = group.RowRect(i);
      radio->setGeometry(row.left, row.top, row.width, row.height);
      buttons->addButton(radio, i);
      radio->setProperty("row", i);
    }
    auto* input = new RadioGroupInput(group, box);
    box->installEventFilter(input);
    for (QAbstractButton* radio : buttons->buttons()) radio->installEventFilter(input);
    // The buttons' own state change, not the click: a click, an arrow key and an assistive
    // technology's toggle all reach the handler this way.
    connect(buttons, &QButtonGroup::idToggled, this, [this, &group](int id, bool on) {
      if (!on || id == group.ItemIndex()) return;
      group.userSelect(id);
      // The handler may have moved the selection elsewhere; show what the control holds.
      sync(group);
    });
    w = box;
  } else if (kind == "TGroupBox") {
    w = new QGroupBox(parent);
  } else if (kind == "TCheckBox") {
    auto* box = new QCheckBox(parent);
    auto& c = static_cast<TCheckBox&>(control);
    connect(box, &QCheckBox::toggled, this, [this, &c](bool on) {
      if (on == c.Checked()) return;
      c.userClick();
      sync(c);
    });
    w = box;
  } else if (kind == "TEdit") {
    w = new EditWidget(static_cast<TEdit&>(control), parent);
  } else {
    w = new QWidget(parent);
  }
  w->setObjectName(text(control.Name()));
  if (control.AccessibleRole() == TAccessibleRole::arDecoration)
    QtAccessible::markDecoration(*w);
  w->setGeometry(control.Left(), control.Top(), control.Width(), control.Height());
  if (const LayoutFont* f = layout.findFont(control.FontName())) {
    w->setFont(resolveFont(*f));
    if (f->red >= 0 && !desktopPalette_) {
      QPalette p = w->palette();
      const QColor colour(f->red, f->green, f->blue);
      p.setColor(QPalette::WindowText, colour);
      p.setColor(QPalette::ButtonText, colour);
      p.setColor(QPalette::Text, colour);
      w->setPalette(p);
    }
  }
  if (control.Cursor() == TCursor::crHandPoint) w->setCursor(Qt::PointingHandCursor);
  if (!control.CanFocus() && kind != "TRadioGroup" && kind != "TGroupBox")
    w->setFocusPolicy(kind == "TLabel" || kind == "TImage" || kind == "TSpeedButton"
                          ? Qt::NoFocus
                          : w->focusPolicy());
  widgets_[&control] = w;
  controls_[w] = &control;
  sync(control);
}

void QtBackend::sync(TControl& control) {
  QWidget* w = widgetOf(control);
  if (!w) return;
  const QSignalBlocker blocker(w);
  const std::string& kind = control.Kind();
  if (&control == control.Form()) {
    w->setWindowTitle(text(control.Caption()));
    return;
  }
  QtAccessible::mirrorText(*w, text(control.AccessibleName()), text(control.AccessibleDescription()));
  w->move(control.Left(), control.Top());
  if (kind == "TLabel") {
    auto* label = static_cast<QLabel*>(w);
    label->setText(text(control.Caption()));
    // Labels size themselves to their text: a face wider than the designed one never clips.
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
    label->resize(std::max(control.Width(), needed), control.Height());
  } else if (kind == "TButton") {
    static_cast<QPushButton*>(w)->setText(text(control.Caption()));
  } else if (kind == "TGroupBox") {
    static_cast<QGroupBox*>(w)->setTitle(text(control.Caption()));
  } else if (kind == "TCheckBox") {
    auto* box = static_cast<QCheckBox*>(w);
    box->setText(text(control.Caption()));
    box->setChecked(static_cast<TCheckBox&>(control).Checked());
  } else if (kind == "TEdit") {
    auto* edit = static_cast<QLineEdit*>(w);
    const QString t = text(control.Caption());
    if (edit->text() != t) edit->setText(t);
    if (static_cast<TEdit&>(control).AllSelected()) edit->selectAll();
  } else if (kind == "TRadioGroup") {
    auto& group = static_cast<TRadioGroup&>(control);
    auto* buttons = w->findChild<QButtonGroup*>();
    for (int i = 0; i < group.Count(); ++i) {
      QAbstractButton* radio = buttons->button(i);
      const QSignalBlocker b(radio);
      radio->setText(text(group.Item(i)));
      const QString description = text(group.ItemDescription(i));
      QtAccessible::mirrorText(*radio, text(group.ItemAccessibleName(i)), description);
      if (radio->toolTip() != description) radio->setToolTip(description);
    }
    // An exclusive group cannot show "nothing selected" unless exclusivity is lifted.
    const QSignalBlocker quiet(buttons);
    buttons->setExclusive(false);
    for (int i = 0; i < group.Count(); ++i) {
      const QSignalBlocker b(buttons->button(i));
      buttons->button(i)->setChecked(i == group.ItemIndex());
    }
    buttons->setExclusive(true);
  } else if (kind == "TCheckListBox") {
    auto& list = static_cast<TCheckListBox&>(control);
    auto* view = static_cast<QListWidget*>(w);
    view->setUpdatesEnabled(false);
    const auto& items = list.Items();
    // Rebuild when the texts differ; otherwise only ticks and locks change.
    bool same = view->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < view->count(); ++i)
      same = view->item(i)->text() == text(items[static_cast<size_t>(i)].text);
    if (!same) {
      view->clear();
      QStringList names;
      names.reserve(static_cast<qsizetype>(items.size()));
      for (const auto& e : items) names.push_back(text(e.text));
      view->addItems(names);
    }
    for (int i = 0; i < view->count(); ++i) {
      const auto& e = items[static_cast<size_t>(i)];
      QListWidgetItem* item = view->item(i);
      Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
      if (e.enabled) flags |= Qt::ItemIsUserCheckable;
      item->setFlags(flags);
      const Qt::CheckState tick = e.checked ? Qt::Checked : Qt::Unchecked;
      // A new item has no tick box until it is given a state.
      if (!item->data(Qt::CheckStateRole).isValid() || item->checkState() != tick) {
        item->setCheckState(tick);
        if (same) QtAccessible::rowTickChanged(*view, i);
      }
    }
    view->setCurrentRow(list.ItemIndex());
    view->setUpdatesEnabled(true);
  }
}

void QtBackend::controlChanged(TControl& control) {
  dirty_.insert(&control);
  scheduleFlush();
}

void QtBackend::scheduleFlush() {
  if (flushScheduled_) return;
  flushScheduled_ = true;
  QTimer::singleShot(0, this, [this] { flush(); });
}

void QtBackend::flush() {
  flushScheduled_ = false;
  std::set<TControl*> pending;
  pending.swap(dirty_);
  for (TControl* c : pending) sync(*c);
}

void QtBackend::showForm(TForm& form) {
  flush();
  QWidget* w = widgetOf(form);
  if (!w) return;
  w->show();
  if (!placed_.count(&form)) {
    placed_.insert(&form);
    const Layout& layout = form.WindowLayout();
    if (layout.prop("position") == "desktopcenter") {
      const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
      const QRect frame = w->frameGeometry();
      w->move(desktop.left() + (desktop.width() - frame.width()) / 2,
              desktop.top() + (desktop.height() - frame.height()) / 2);
    }
  }
  w->raise();
  w->activateWindow();
  if (TControl* focus = form.ActiveControl()) {
    if (QWidget* fw = widgetOf(*focus)) {
      if (focus->Kind() == "TRadioGroup") {
        auto* buttons = fw->findChild<QButtonGroup*>();
        auto& group = static_cast<TRadioGroup&>(*focus);
        if (QAbstractButton* b = buttons->button(std::max(0, group.ItemIndex()))) fw = b;
      }
      fw->setFocus(Qt::ActiveWindowFocusReason);
    }
  }
}

void QtBackend::hideForm(TForm& form) {
  QWidget* w = widgetOf(form);
  const bool wasActive = w && w->isActiveWindow();
  if (w) w->hide();
  // The focus goes back to the control that opened the window, never nowhere.
  if (TForm* main = form.Application().MainForm(); wasActive && main && main != &form)
    bringToFront(*main);
  if (auto it = modalLoops_.find(&form); it != modalLoops_.end() && it->second) it->second->quit();
}

void QtBackend::showModal(TForm& form) {
  QWidget* w = widgetOf(form);
  if (!w) return;
  w->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  modalLoops_[&form] = &loop;
  showForm(form);
  if (form.Showing()) loop.exec();
  modalLoops_.erase(&form);
  w->setWindowModality(Qt::NonModal);
  if (TForm* main = form.Application().MainForm(); main && main != &form) bringToFront(*main);
}

int QtBackend::popupMenu(TForm& form, int x, int y, const std::vector<TMenuItem>& items) {
  QWidget* w = widgetOf(form);
  if (!w) return -1;
  flush();
  QMenu menu(w);
  menu.setObjectName("LibGroupMenu");
  std::vector<QAction*> actions;
  for (const TMenuItem& item : items) {
    QAction* action = item.separator ? menu.addSeparator() : menu.addAction(text(item.caption));
    action->setEnabled(item.enabled && !item.separator);
    actions.push_back(action);
  }
  // The first item that can be chosen is highlighted, as a menu opened by key shows it.
  for (QAction* action : actions)
    if (action->isEnabled()) {
      menu.setActiveAction(action);
      break;
    }
  QAction* chosen = menu.exec(w->mapToGlobal(QPoint(x, y)));
  flush();
  const auto it = std::find(actions.begin(), actions.end(), chosen);
  return chosen && it != actions.end() ? static_cast<int>(it - actions.begin()) : -1;
}

std::string QtBackend::chooseFolder(TForm& form, const std::string& title,
                                   const std::string& startFolder) {
  flush();
  QFileDialog dialog(widgetOf(form), text(title), nativePath(startFolder));
  dialog.setObjectName("FolderPicker");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
  std::string chosen;
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    chosen = programPath(dialog.selectedFiles().first());
  if (TForm* main = form.Application().MainForm()) bringToFront(*main);
  return chosen;
}

void QtBackend::bringToFront(TForm& form) {
  QWidget* w = widgetOf(form);
  if (!w || !w->isVisible()) return;
  if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->raise();
  w->activateWindow();
  // A message box that is up stays above the window it belongs to.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w) {
    modal->raise();
    modal->activateWindow();
  }
}

TRect QtBackend::outerRect(const TForm& form) {
  QWidget* w = widgetOf(form);
  if (!w) return {};
  const QRect r = w->frameGeometry();
  return {r.left(), r.top(), r.width(), r.height()};
}

void QtBackend::moveForm(TForm& form, int left, int top) {
  if (QWidget* w = widgetOf(form)) w->move(left, top);
}

std::uintptr_t QtBackend::nativeHandle(const TForm& form) {
  QWidget* w = widgetOf(form);
  return w ? static_cast<std::uintptr_t>(w->winId()) : 0;
}

void QtBackend::post(std::function<void()> task) {
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void QtBackend::runMessageLoop() {
  flush();
  QApplication::exec();
}

void QtBackend::quit() { QApplication::quit(); }

void QtBackend::onFocusChanged(QWidget*, QWidget* now) {
  for (QWidget* w = now; w; w = w->parentWidget()) {
    if (TControl* c = controlOf(w)) {
      if (c != c->Form()) c->Form()->userFocus(c);
      return;
    }
  }
}

std::string QtBackend::shownDateTime(const LocalTime& when) {
  const QDateTime moment(QDate(when.year, when.month, when.day),
                         QTime(when.hour, when.minute, when.second));
  return QLocale::system().toString(moment, QLocale::ShortFormat).toStdString();
}
