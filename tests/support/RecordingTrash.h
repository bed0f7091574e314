#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "files/Trash.h"

// A wastebasket in a folder of the test's: a folder moved there keeps its name (a second one of
// that name gets " (2)"), so a test can look inside. With `failure` set, nothing moves and that
// is the answer.
class RecordingTrash : public Trash {
public:
  explicit RecordingTrash(std::filesystem::path bin) : bin_(std::move(bin)) {}
  std::string name() const override { return "Recycle Bin"; }
  std::string moveToTrash(const std::string& folder) override {
    moved.push_back(folder);
    if (!failure.empty()) return failure;
    const std::filesystem::path from = shownForm(folder);
    std::filesystem::create_directories(bin_);
    std::filesystem::path to = bin_ / from.filename();
    for (int n = 2; std::filesystem::exists(to); ++n)
      to = bin_ / (from.filename().string() + " (" + std::to_string(n) + ")");
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return ec ? ec.message() : std::string();
  }
  const std::filesystem::path& bin() const { return bin_; }
  std::vector<std::string> moved;  // every folder asked for, in order
  std::string failure;

private:
  std::filesystem::path bin_;
};
