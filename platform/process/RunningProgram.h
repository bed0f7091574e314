#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the end of a process can be waited on by, as the system gives it: a process handle on
// Windows, a pidfd elsewhere. It fires once the process has ended.
using ProcessEndSignal = std::intptr_t;

// Runs the program's windows until one of the signals fires or the time has passed, so that
// they stay responsive while a process is waited for; answers false once the user has asked to
// stop waiting.
using WaitingWindow =
    std::function<bool(const std::vector<ProcessEndSignal>& endSignals, std::chrono::milliseconds)>;

// The processes of one program that were running when it was looked for, each held so that its
// end can be waited for (and its number never passes to another process meanwhile).
class RunningProgram {
public:
  enum class Wait { Ended, TimedOut, Stopped };

  virtual ~RunningProgram() = default;

  // Whether any of them still runs.
  virtual bool running() { return !stillRunning().empty(); }

  // Asks each of them to quit as a user closing its windows does, so that it may first save
  // or ask its own questions; none is ever ended by force. Answers why they could not be
  // asked, empty when they were.
  virtual std::string askToQuit() = 0;

  // Waits until every one of them has ended, the limit has passed, or the window (when there
  // is one) says to stop. Wakes the moment a process ends, never on a timer of its own.
  Wait waitForEnd(std::chrono::milliseconds limit, const WaitingWindow& window = {});

protected:
  // The time the limit is measured in: a clock that never goes back.
  virtual std::chrono::steady_clock::time_point now() const {
    return std::chrono::steady_clock::now();
  }
  // The signals of those that have not ended yet.
  virtual std::vector<ProcessEndSignal> stillRunning() = 0;
  // Blocks until one of the signals fires or the time has passed.
  virtual void waitPlainly(const std::vector<ProcessEndSignal>& endSignals,
                           std::chrono::milliseconds upTo) = 0;
};
