#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// While it lives, TempDir makes its folders on the file system in memory where the system has
// one (/dev/shm): the same calls, without waiting for the disk at each of the many flushes of a
// test that makes hundreds of switches. Elsewhere it changes nothing.
class TempFolderInMemory {
public:
  TempFolderInMemory() {
#if !defined(_WIN32)
    std::error_code ec;
    if (!std::filesystem::is_directory("/dev/shm", ec)) return;
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", "/dev/shm", 1);
    set_ = true;
#endif
  }
  ~TempFolderInMemory() {
#if !defined(_WIN32)
    if (!set_) return;
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
#endif
  }
  TempFolderInMemory(const TempFolderInMemory&) = delete;
  TempFolderInMemory& operator=(const TempFolderInMemory&) = delete;

private:
  std::optional<std::string> old_;
  bool set_ = false;
};
