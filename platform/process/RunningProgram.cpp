#include "RunningProgram.h"

RunningProgram::Wait RunningProgram::waitForEnd(std::chrono::milliseconds limit,
                                                const WaitingWindow& window) {
  const auto deadline = now() + limit;
  while (true) {
    const std::vector<ProcessEndSignal> signals = stillRunning();
    if (signals.empty()) return Wait::Ended;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now());
    if (left <= std::chrono::milliseconds::zero()) return Wait::TimedOut;
    if (!window) {
      waitPlainly(signals, left);
    } else if (!window(signals, left)) {
      return Wait::Stopped;
    }
  }
}
