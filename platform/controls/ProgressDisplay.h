#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "process/RunningProgram.h"

// Shows how far a long copy has come, with a way to cancel it, or that the program waits for
// something it cannot count, in the same window. Nothing shows until the work has run for half
// a second; while it shows, no other command of the program can run.
class ProgressDisplay {
public:
  virtual ~ProgressDisplay() = default;
  virtual void begin(const std::string& title, std::uint64_t totalBytes) = 0;
  // Answers false once the user has asked to cancel.
  virtual bool update(const std::string& file, std::uint64_t doneBytes) = 0;
  // Waiting instead of copying: the window shows the text where a copy shows its file, no
  // byte counts, and a bar that moves on its own.
  virtual void beginWaiting(const std::string& title, const std::string& text) = 0;
  // While waiting: runs the window until one of the signals fires or upTo has passed (either
  // may end it sooner); answers false once the user has asked to cancel.
  virtual bool wait(const std::vector<ProcessEndSignal>& endSignals,
                    std::chrono::milliseconds upTo) = 0;
  virtual void end() = 0;

  // A pause in the middle of the work, upTo long, while a step waits for another program: the
  // window shows text in place of the file, with a bar that moves on its own, and Cancel still
  // works. With no window open, one opens for the pauses, titled title, and shows at once; an
  // empty text keeps what is shown and opens nothing. Answers false once the user has asked to
  // cancel. Where a display cannot pause, it answers at once and the caller waits.
  virtual bool pause(const std::string& title, const std::string& text,
                     std::chrono::milliseconds upTo) {
    (void)title;
    (void)text;
    (void)upTo;
    return true;
  }
  // The pauses are over: a window opened for them closes, and a copy's window shows its file
  // again from its next update on.
  virtual void resume() {}
};
