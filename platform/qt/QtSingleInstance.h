#pragma once

#include <QLocalServer>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "instance/SingleInstance.h"

class FileLock;

// One running copy on a POSIX system: the claim is an flock on a lock file, which the kernel
// drops when its holder ends; the running copy listens on a local socket beside it, where a
// later start asks it to raise its main window and waits for the answer.
class QtSingleInstance : public QObject, public SingleInstance {
public:
  // Both are full paths in a folder of the user's own ($XDG_RUNTIME_DIR).
  QtSingleInstance(std::string lockFile, std::string socketPath);
  ~QtSingleInstance() override;

  bool claim() override;
  void serve(std::function<void()> raise) override;

  // What a later start sends, and what the running copy answers once its window is up front.
  static constexpr const char* kRequest = "raise\n";
  static constexpr const char* kAnswer = "raised\n";

private:
  // Asks the running copy to raise its window; true when it was reached.
  bool askRunningCopy();
  void listen();

  std::string lockFile_, socketPath_;
  std::unique_ptr<FileLock> lock_;
  QLocalServer server_;
  std::function<void()> raise_;
};
