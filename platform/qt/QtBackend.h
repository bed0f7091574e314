#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <set>
#include <vector>

#include "controls/ControlBackend.h"

class QFont;
class QPalette;
struct Layout;
struct LayoutFont;

// Draws the toolkit-neutral controls with Qt Widgets. Every widget is placed at the layout's
// pixel position; state flows from the controls to the widgets (batched until the event loop
// runs or flush() is called), and the user's input flows back through the controls' user*
// methods, which run the handlers.
class QtBackend : public QObject, public ControlBackend {
  Q_OBJECT
public:
  QtBackend();
  ~QtBackend() override;

  void formCreated(TForm& form) override;
  void controlChanged(TControl& control) override;
  void showForm(TForm& form) override;
  void hideForm(TForm& form) override;
  void bringToFront(TForm& form) override;
  TRect outerRect(const TForm& form) override;
  void moveForm(TForm& form, int left, int top) override;
  std::uintptr_t nativeHandle(const TForm& form) override;
  void showModal(TForm& form) override;
  int popupMenu(TForm& form, int x, int y, const std::vector<TMenuItem>& items) override;
  void post(std::function<void()> task) override;
  // Qt's own folder dialog (not the desktop's), the same on every desktop and usable with the
  // keyboard: a typed path and Enter choose it.
  std::string chooseFolder(TForm& form, const std::string& title,
                           const std::string& startFolder) override;
  // As QLocale::system() writes a date and time in short.
  std::string shownDateTime(const LocalTime& when) override;
  void runMessageLoop() override;
  void quit() override;

  // Brings every widget up to date with its control now.
  void flush();
  QWidget* widgetOf(const TControl& control) const;
  TControl* controlOf(const QWidget* widget) const;

  // The font a layout font resolves to on this system: its face when installed, else the
  // first installed fallback, at the layout's pixel height.
  static QFont resolveFont(const LayoutFont& font);
  // The client area of a window of this layout: the layout's own, or, for a layout that gives
  // the size with the frame, what the classic sizeable frame it was drawn around leaves inside.
  static QSize clientSizeOf(const Layout& layout);
  // Whether the desktop's palette is one the user reads by, light text on a dark ground (a
  // high-contrast or dark theme): the windows then take it as it is, without the skin.
  static bool desktopAsksForContrast(const QPalette& palette);

private:
  void build(TForm& form, TControl& control, QWidget* parent);
  void sync(TControl& control);
  void scheduleFlush();
  void onFocusChanged(QWidget* old, QWidget* now);

  std::map<const TControl*, QPointer<QWidget>> widgets_;
  std::map<const QWidget*, TControl*> controls_;
  std::vector<QPointer<QWidget>> windows_;
  std::set<TControl*> dirty_;
  std::set<const TForm*> placed_;
  bool flushScheduled_ = false;
  bool desktopPalette_;
  std::map<const TForm*, class QEventLoop*> modalLoops_;
};
