#include "QtProgressDisplay.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <memory>
#if defined(_WIN32)
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

#include "controls/ByteCounts.h"

int titleBarWidthFor(const QWidget& window, const QString& title) {
  QFont bold = window.font();
  bold.setBold(true);
  const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  return QFontMetrics(bold).horizontalAdvance(title) + 4 * bar;
}

namespace {

// The bar counts in KiB so that a library of any size fits its int range.
int kib(std::uint64_t bytes) {
  return static_cast<int>(std::min<std::uint64_t>(bytes / 1024, std::numeric_limits<int>::max()));
}

const QString kCopying = QStringLiteral("Copying ");

// The widest "<done> of <total>" a copy of this total can show, in a font.
int widestCounts(const QFontMetrics& fm, std::uint64_t total) {
  int widest = 0;
  for (const std::string& text : widestByteCounts(total))
    widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(text)));
  return widest;
}

int styleMetric(const QWidget& w, QStyle::PixelMetric which, int otherwise) {
  const int value = w.style()->pixelMetric(which, nullptr, &w);
  return value >= 0 ? value : otherwise;
}

// QProgressDialog places its label flush with the top and sizes "Cancel" to a hint that the skin
// leaves without padding; this one places its children itself, in the rectangles worked out when
// the work began, whenever the dialog would lay them out.
class ProgressDialog : public QProgressDialog {
public:
  explicit ProgressDialog(QWidget* parent) : QProgressDialog(parent) {}

  void layOut(const QString& title, std::uint64_t total) {
    const QFontMetrics fm = fontMetrics();
    const int left = styleMetric(*this, QStyle::PM_LayoutLeftMargin, 9);
    const int top = styleMetric(*this, QStyle::PM_LayoutTopMargin, 9);
    const int right = styleMetric(*this, QStyle::PM_LayoutRightMargin, 9);
    const int bottom = styleMetric(*this, QStyle::PM_LayoutBottomMargin, 9);
    const int spacing = std::max(6, styleMetric(*this, QStyle::PM_LayoutVerticalSpacing, 6));

    // "Cancel" with two average characters of room on each side, never below the classic 75 x 25.
    QPushButton* cancel = findChild<QPushButton*>();
    const QSize button(std::max(75, fm.horizontalAdvance(cancel ? cancel->text() : "Cancel") +
                                        4 * fm.averageCharWidth()),
                       std::max(25, fm.height() + fm.height() / 2));
    const QSize bar = findChild<QProgressBar*>()->sizeHint();
    const int lines = 2 * fm.lineSpacing();

    int inner =
        std::max({320 - left - right, widestCounts(fm, total), button.width(), bar.width()});
    inner = std::max(inner, titleBarWidthFor(*this, title) - left - right);
    fixed_ = QSize(left + inner + right,
                   top + lines + spacing + bar.height() + spacing + button.height() + bottom);
    label_ = QRect(left, top, inner, lines);
    bar_ = QRect(left, label_.bottom() + 1 + spacing, inner, bar.height());
    cancel_ = QRect(
        QPoint(left + inner - button.width(), fixed_.height() - bottom - button.height()), button);
    setFixedSize(fixed_);
    place();
  }

  // The file's name as the label shows it: shortened in its middle to fit the line.
  QString fitted(const QString& file) const {
    const QFontMetrics fm = fontMetrics();
    return fm.elidedText(file, Qt::ElideMiddle, label_.width() - fm.horizontalAdvance(kCopying));
  }

  QSize sizeHint() const override {
    return fixed_.isValid() ? fixed_ : QProgressDialog::sizeHint();
  }

protected:
  void resizeEvent(QResizeEvent* e) override {
    QProgressDialog::resizeEvent(e);
    place();
  }
  void changeEvent(QEvent* e) override {
    QProgressDialog::changeEvent(e);
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) place();
  }

private:
  void place() {
    if (!fixed_.isValid()) return;
    if (auto* label = findChild<QLabel*>()) label->setGeometry(label_);
    if (auto* bar = findChild<QProgressBar*>()) bar->setGeometry(bar_);
    if (auto* cancel = findChild<QPushButton*>()) cancel->setGeometry(cancel_);
  }

  QSize fixed_;
  QRect label_, bar_, cancel_;
};

}  // namespace

void QtProgressDisplay::begin(const std::string& title, std::uint64_t totalBytes) {
  open(title, totalBytes);
  dialog_->setRange(0, std::max(1, kib(totalBytes)));
  dialog_->setValue(0);
}

void QtProgressDisplay::beginWaiting(const std::string& title, const std::string& text) {
  open(title, 0);
  // No range: the bar moves on its own.
  dialog_->setRange(0, 0);
  dialog_->setLabelText(QString::fromStdString(text));
}

bool QtProgressDisplay::pause(const std::string& title, const std::string& text,
                              std::chrono::milliseconds upTo) {
  if (!dialog_) {
    if (text.empty()) return true;
    beginWaiting(title, text);
    openedForPause_ = true;
    // The step has been waiting for half a second already.
    if (!cancelled_) dialog_->show();
  } else if (!text.empty() && !pausing_) {
    pausing_ = true;
    dialog_->setRange(0, 0);
    dialog_->setLabelText(QString::fromStdString(text));
  }
  return wait({}, upTo);
}

void QtProgressDisplay::resume() {
  if (openedForPause_) {
    end();
    return;
  }
  if (pausing_ && dialog_) {
    pausing_ = false;
    dialog_->setRange(0, std::max(1, kib(total_)));
  }
}

void QtProgressDisplay::open(const std::string& title, std::uint64_t totalBytes) {
  end();
  total_ = totalBytes;
  cancelled_ = false;
  pausing_ = false;
  openedForPause_ = false;
  clock_.start();
  auto* dialog = new ProgressDialog(QApplication::activeWindow());
  dialog_ = dialog;
  dialog_->setWindowTitle(QString::fromStdString(title));
  dialog_->setWindowModality(Qt::ApplicationModal);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  // Shown by update() or wait() itself once half a second has passed, however soon the end
  // looks.
  dialog_->setMinimumDuration(std::numeric_limits<int>::max());
  dialog->layOut(dialog_->windowTitle(), totalBytes);
  QObject::connect(dialog_.data(), &QProgressDialog::canceled, [this] { cancelled_ = true; });
}

bool QtProgressDisplay::update(const std::string& file, std::uint64_t doneBytes) {
  if (!dialog_) return !cancelled_;
  const QString name =
      static_cast<ProgressDialog*>(dialog_.data())->fitted(QString::fromStdString(file));
  dialog_->setLabelText(kCopying + name + "\n" +
                        QString::fromStdString(byteCounts(doneBytes, total_)));
  dialog_->setValue(std::min(kib(doneBytes), dialog_->maximum()));
  if (!cancelled_ && !dialog_->isVisible() && clock_.elapsed() >= 500) dialog_->show();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return !cancelled_;
}

bool QtProgressDisplay::wait(const std::vector<ProcessEndSignal>& endSignals,
                              std::chrono::milliseconds upTo) {
  if (!dialog_ || cancelled_) return !cancelled_;
  QEventLoop loop;
  // The processes' ends come through the same event loop as the user's input, so the loop
  // wakes for whichever comes first.
#if defined(_WIN32)
  std::vector<std::unique_ptr<QWinEventNotifier>> notifiers;
  for (ProcessEndSignal signal : endSignals) {
    notifiers.push_back(
        std::make_unique<QWinEventNotifier>(reinterpret_cast<Qt::HANDLE>(signal)));
    QObject::connect(notifiers.back().get(), &QWinEventNotifier::activated, &loop,
                     &QEventLoop::quit);
  }
#else
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
  for (ProcessEndSignal signal : endSignals) {
    notifiers.push_back(std::make_unique<QSocketNotifier>(static_cast<qintptr>(signal),
                                                          QSocketNotifier::Read));
    QObject::connect(notifiers.back().get(), &QSocketNotifier::activated, &loop,
                     &QEventLoop::quit);
  }
#endif
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(upTo);
  QTimer showing;
  showing.setSingleShot(true);
  QObject::connect(&showing, &QTimer::timeout, [this] {
    if (dialog_ && !cancelled_) dialog_->show();
  });
  if (!dialog_->isVisible())
    showing.start(static_cast<int>(std::clamp<qint64>(500 - clock_.elapsed(), 0, 500)));
  QObject::connect(dialog_.data(), &QProgressDialog::canceled, &loop, &QEventLoop::quit);
  loop.exec();
  return !cancelled_;
}

void QtProgressDisplay::end() {
  pausing_ = false;
  openedForPause_ = false;
  if (dialog_) {
    dialog_->hide();
    dialog_->deleteLater();
  }
  dialog_.clear();
}
