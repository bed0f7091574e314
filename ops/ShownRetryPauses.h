#pragma once

#include <chrono>
#include <string>

#include "controls/ProgressDisplay.h"
#include "files/RetryingFileSystem.h"

// The pauses of a step that waits for another program's open file, in real time, on the progress
// display: from half a second of waiting on, the display says what is waited for and offers to
// cancel. Without a display the pauses are plain.
class ShownRetryPauses : public fs::RetryPauses {
public:
  static constexpr std::chrono::milliseconds kQuietWait{500};

  // title: the window's title when no work's window is open.
  ShownRetryPauses(ProgressDisplay* display, std::string title)
      : display_(display), title_(std::move(title)) {}

  std::chrono::milliseconds now() override;
  bool pause(const std::string& file, std::chrono::milliseconds waited,
             std::chrono::milliseconds pause) override;
  void resume() override;

  static std::string waitingText(const std::string& file);

private:
  ProgressDisplay* display_;
  std::string title_;
};
