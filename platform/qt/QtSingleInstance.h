#pragma once

#include <QLocalServer>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "instance/SingleInstance.h"

class FileLock;
class QLocalSocket;

// One running copy on a POSIX system: the claim is an flock on a lock file, which the kernel
// drops when its holder ends; the running copy listens on a local socket beside it, which only
// the user can open, where a later start sends its request (a line) and waits for the answer
// (a number on a line).
class QtSingleInstance : public QObject, public SingleInstance {
public:
  // Both are full paths in a folder of the user's own ($XDG_RUNTIME_DIR).
  QtSingleInstance(std::string lockFile, std::string socketPath);
  ~QtSingleInstance() override;

  bool claim(const std::string& request = {}) override;
  void serve(std::function<int(const std::string& request)> handle) override;

  // How long the running copy waits for a request to be finished once a later start has
  // connected.
  static constexpr int kRequestPatienceMs = 5000;

private:
  // Hands the request to the running copy and waits for its answer; false when it was not
  // reached.
  bool askRunningCopy(const std::string& request);
  void listen();
  void accept(QLocalSocket* socket);
  // Reads a request once it is whole, runs it and answers.
  void takeRequest(QLocalSocket* socket);

  std::string lockFile_, socketPath_;
  std::unique_ptr<FileLock> lock_;
  QLocalServer server_;
  std::function<int(const std::string&)> handle_;
};
