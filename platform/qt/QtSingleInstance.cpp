#include "QtSingleInstance.h"

#if !defined(_WIN32)

#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "posix/FileLock.h"

namespace {

// How long a later start keeps trying to reach the running copy: it may still be starting, or
// busy with a switch.
constexpr std::chrono::seconds kPatience{10};
constexpr int kPatienceMs = 10000;

}  // namespace

QtSingleInstance::QtSingleInstance(std::string lockFile, std::string socketPath)
    : lockFile_(std::move(lockFile)), socketPath_(std::move(socketPath)) {}

QtSingleInstance::~QtSingleInstance() = default;

bool QtSingleInstance::claim() {
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    auto lock = std::make_unique<FileLock>(lockFile_, FileLock::Wait::No);
    if (!lock->locked() && lock->error() == ENOENT) {
      // The first start in a home without the folder: make it.
      std::error_code ignored;
      std::filesystem::create_directories(std::filesystem::path(lockFile_).parent_path(), ignored);
      lock = std::make_unique<FileLock>(lockFile_, FileLock::Wait::No);
    }
    if (lock->locked()) {
      lock_ = std::move(lock);
      return true;
    }
    if (lock->error() != EWOULDBLOCK)
      throw std::runtime_error("Molvane cannot make sure that it runs only once: \"" + lockFile_ +
                               "\" cannot be locked: " + std::strerror(lock->error()));
    // A live copy holds the claim. When it does not answer yet it is still starting (or its
    // socket is one that a copy which died left behind); meanwhile it may end, and the claim
    // becomes ours.
    if (askRunningCopy()) return false;
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool QtSingleInstance::askRunningCopy() {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(socketPath_));
  if (!socket.waitForConnected(1000)) return false;
  socket.write(kRequest);
  socket.waitForBytesWritten(1000);
  // The running copy answers once its window is up front; a busy one answers when its handler
  // ends, and one that never does is left to itself.
  while (!socket.canReadLine() && socket.waitForReadyRead(kPatienceMs)) {
  }
  return true;
}

void QtSingleInstance::serve(std::function<void()> raise) {
  raise_ = std::move(raise);
  // Listening waits for the message loop, which answers anyway, so that it is no part of the way
  // to the first window: a later start meanwhile asks again until it is heard.
  QTimer::singleShot(0, this, [this] { listen(); });
}

void QtSingleInstance::listen() {
  const QString path = QString::fromStdString(socketPath_);
  // A socket left by a copy that died is ours to replace: we hold the claim.
  QLocalServer::removeServer(path);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(path)) return;  // later starts then end without raising this window
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      const auto answer = [this, socket] {
        if (!socket->canReadLine()) return;
        if (socket->readLine() == kRequest && raise_) raise_();
        socket->write(kAnswer);
        socket->disconnectFromServer();
      };
      connect(socket, &QLocalSocket::readyRead, socket, answer);
      answer();
    }
  });
}

#endif
