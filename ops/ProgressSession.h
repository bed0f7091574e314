#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/ProgressDisplay.h"

// One long copy on a progress display: begun when made and ended when gone, however the work
// ends (done, cancelled, failed or raised), so no dialog is ever left standing. Without a
// display it shows nothing and never cancels.
class ProgressSession {
public:
  ProgressSession(ProgressDisplay* display, const std::string& title, std::uint64_t totalBytes)
      : display_(display) {
    if (display_) display_->begin(title, totalBytes);
  }
  ~ProgressSession() {
    if (display_) display_->end();
  }
  ProgressSession(const ProgressSession&) = delete;
  ProgressSession& operator=(const ProgressSession&) = delete;

  // Answers false once the user has asked to cancel.
  bool update(const std::string& file, std::uint64_t doneBytes) {
    return !display_ || display_->update(file, doneBytes);
  }

private:
  ProgressDisplay* display_;
};

// A wait on a progress display, in its waiting mode: begun when made and ended when gone. Without
// a display, window() is none and the waiting is plain.
class ProgressWaiting {
public:
  ProgressWaiting(ProgressDisplay* display, const std::string& title, const std::string& text)
      : display_(display) {
    if (display_) display_->beginWaiting(title, text);
  }
  ~ProgressWaiting() {
    if (display_) display_->end();
  }
  ProgressWaiting(const ProgressWaiting&) = delete;
  ProgressWaiting& operator=(const ProgressWaiting&) = delete;

  WaitingWindow window() {
    if (!display_) return {};
    return [this](const std::vector<ProcessEndSignal>& endSignals, std::chrono::milliseconds upTo) {
      return display_->wait(endSignals, upTo);
    };
  }

private:
  ProgressDisplay* display_;
};

// The progress of a switch, which sizes what it copies and reports the whole with each step:
// the display begins at the first report, so nothing is planned or sized twice. The reports
// may come for as long as this object lives.
class SwitchProgressShown {
public:
  SwitchProgressShown(ProgressDisplay* display, std::string title)
      : display_(display), title_(std::move(title)) {}
  SwitchProgressShown(const SwitchProgressShown&) = delete;
  SwitchProgressShown& operator=(const SwitchProgressShown&) = delete;

  // One report: answers false once the user has asked to cancel.
  bool operator()(std::uint64_t done, std::uint64_t total, const std::string& file) {
    if (!session_) session_.emplace(display_, title_, total);
    return session_->update(file, done);
  }

private:
  ProgressDisplay* display_;
  std::string title_;
  std::optional<ProgressSession> session_;
};
