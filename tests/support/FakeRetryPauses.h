#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "files/RetryingFileSystem.h"

// Pauses that take no time: the clock moves on by each pause, and every pause is recorded. Can
// play a user who cancels at a chosen pause.
class FakeRetryPauses : public fs::RetryPauses {
public:
  struct Pause {
    std::string file;
    std::chrono::milliseconds waited, length;
  };
  std::vector<Pause> pauses;
  int resumes = 0;
  // Cancel from this pause on (counting from 1); 0: never.
  std::size_t cancelAt = 0;

  std::chrono::milliseconds elapsed() const { return clock_; }

  std::chrono::milliseconds now() override { return clock_; }
  bool pause(const std::string& file, std::chrono::milliseconds waited,
             std::chrono::milliseconds length) override {
    pauses.push_back({file, waited, length});
    clock_ += length;
    return cancelAt == 0 || pauses.size() < cancelAt;
  }
  void resume() override { ++resumes; }

private:
  std::chrono::milliseconds clock_{1000000};
};
