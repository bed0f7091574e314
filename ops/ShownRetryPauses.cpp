#include "ShownRetryPauses.h"

#include <thread>

#include "Quoted.h"

std::string ShownRetryPauses::waitingText(const std::string& file) {
  return "Waiting for " + quoted(file) + ", which another program has open...";
}

std::chrono::milliseconds ShownRetryPauses::now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

bool ShownRetryPauses::pause(const std::string& file, std::chrono::milliseconds waited,
                             std::chrono::milliseconds pause) {
  const std::chrono::milliseconds until = now() + pause;
  bool goOn = true;
  if (display_) {
    // A moment's wait is not worth a word: most holders let go within a few pauses.
    const std::string text = waited >= kQuietWait ? waitingText(file) : std::string();
    goOn = display_->pause(title_, text, pause);
  }
  // A display that answered early (a cancel, or one that cannot wait) leaves the rest to here.
  if (const std::chrono::milliseconds left = until - now(); left.count() > 0)
    std::this_thread::sleep_for(left);
  return goOn;
}

void ShownRetryPauses::resume() {
  if (display_) display_->resume();
}
