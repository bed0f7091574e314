#pragma once

#include <string>

// An exclusive lock on a lock file (flock), held from construction until destruction. Every
// process that changes a hive takes the lock beside it, so changes follow one another. The
// kernel drops the lock when its holder ends, however it ends, so a crash never leaves it held.
class FileLock {
public:
  enum class Wait { UntilFree, No };

  // Opens the lock file, making it when missing, and takes the lock: waits until it is free, or
  // with Wait::No gives up at once when another holds it (error() is then EWOULDBLOCK).
  explicit FileLock(const std::string& path, Wait wait = Wait::UntilFree);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool locked() const { return fd_ >= 0; }
  // The errno of the failure when not locked.
  int error() const { return error_; }

private:
  int fd_ = -1;
  int error_ = 0;
};
