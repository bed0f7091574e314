/*
 * Each round rechecks which processes still run, then blocks on their signals, through the window
 * when one is given, until the time left is gone.
 */
#include "RunningProgram.h"

RunningProgram::Wait RunningProgram::waitForEnd(std::chrono::milliseconds limit,
                                                const WaitingWindow& window) {
  const auto deadline = now() + limit;
  while (true) {
    const std::vector<ProcessEndSignal> endSignals = stillRunning();
    if (endSignals.empty()) return Wait::Ended;
    // Rounded up, so 0.4 ms left still waits 1 ms rather than nothing.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now());
    if (left <= std::chrono::milliseconds::zero()) return Wait::TimedOut;
    if (!window) {
      waitPlainly(endSignals, left);
    } else if (!window(endSignals, left)) {
      return Wait::Stopped;
    }
  }
}
