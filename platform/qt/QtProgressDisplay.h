#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include "controls/ProgressDisplay.h"

// A modal progress dialog in the skin, shown once the work has run for half a second. The work
// runs on the window thread and keeps the dialog alive through update(); a wait runs the dialog
// in an event loop of its own that the processes' ends wake as the user's input does.
//
// Its size is worked out once, when the work begins, from the texts it will show measured in its
// font: the title with room for the frame's buttons, the widest byte counts the total allows and
// "Cancel" with padding, each with the style's margins. A file name too long for the line is
// shortened in its middle, so the dialog never changes size while it shows.
class QtProgressDisplay : public ProgressDisplay {
public:
  void begin(const std::string& title, std::uint64_t totalBytes) override;
  bool update(const std::string& file, std::uint64_t doneBytes) override;
  void beginWaiting(const std::string& title, const std::string& text) override;
  bool wait(const std::vector<ProcessEndSignal>& endSignals,
            std::chrono::milliseconds upTo) override;
  void end() override;
  bool pause(const std::string& title, const std::string& text,
             std::chrono::milliseconds upTo) override;
  void resume() override;

  // The dialog while it exists, for tests.
  QProgressDialog* dialog() const { return dialog_.data(); }

private:
  // The dialog, hidden, laid out for the title and the byte counts of the total.
  void open(const std::string& title, std::uint64_t totalBytes);

  QPointer<QProgressDialog> dialog_;
  QElapsedTimer clock_;
  std::uint64_t total_ = 0;
  bool cancelled_ = false;
  bool pausing_ = false;  // a pause's text stands in place of the file
  bool openedForPause_ = false;
};

// The width a window's frame needs for a title: the text in the title bar's usual bold face and
// room for the frame's icon and three buttons. Window managers draw the frame, so this is the
// program's own allowance, shared with its tests.
int titleBarWidthFor(const QWidget& window, const QString& title);
