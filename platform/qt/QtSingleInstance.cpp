#include "QtSingleInstance.h"

#if !defined(_WIN32)

#include <QLocalSocket>
#include <QPointer>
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

}  // namespace

QtSingleInstance::QtSingleInstance(std::string lockFile, std::string socketPath)
    : lockFile_(std::move(lockFile)), socketPath_(std::move(socketPath)) {}

QtSingleInstance::~QtSingleInstance() = default;

bool QtSingleInstance::claim(const std::string& request) {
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
    if (askRunningCopy(request)) return false;
    if (std::chrono::steady_clock::now() >= giveUp) {
      answer_ = request.empty() ? 0 : kUnreachable;
      why_ = "it did not answer within " + std::to_string(kPatience.count()) + " seconds";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool QtSingleInstance::askRunningCopy(const std::string& request) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(socketPath_));
  if (!socket.waitForConnected(1000)) return false;
  socket.write(QByteArray::fromStdString(request + "\n"));
  socket.waitForBytesWritten(1000);
  // The running copy answers once it has done what was asked, which may take a question to the
  // user and a switch: the answer is waited for as long as the copy is there.
  while (!socket.canReadLine() && socket.waitForReadyRead(-1)) {
  }
  const QByteArray line = socket.canReadLine() ? socket.readLine().trimmed() : QByteArray();
  bool number = false;
  const int answer = line.toInt(&number);
  if (number) {
    answer_ = answer;
  } else {
    answer_ = request.empty() ? 0 : kUnreachable;
    why_ = "it ended without answering";
  }
  return true;
}

void QtSingleInstance::serve(std::function<int(const std::string&)> handle) {
  handle_ = std::move(handle);
  // Listening waits for the message loop, which answers anyway, so that it is no part of the way
  // to the first window: a later start meanwhile asks again until it is heard.
  QTimer::singleShot(0, this, [this] { listen(); });
}

void QtSingleInstance::listen() {
  const QString path = QString::fromStdString(socketPath_);
  // A socket left by a copy that died is ours to replace: we hold the claim.
  QLocalServer::removeServer(path);
  // The socket itself is the user's alone, whatever folder it is in.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(path)) return;  // later starts then end without raising this window
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) accept(socket);
  });
}

void QtSingleInstance::accept(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  // A later start that never finishes its request is dropped.
  auto* patience = new QTimer(socket);
  patience->setSingleShot(true);
  connect(patience, &QTimer::timeout, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  patience->start(kRequestPatienceMs);
  connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { takeRequest(socket); });
  takeRequest(socket);
}

void QtSingleInstance::takeRequest(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    // A line longer than any request is no request.
    if (socket->bytesAvailable() > static_cast<qint64>(kMaxRequest)) {
      socket->abort();
      socket->deleteLater();
    }
    return;
  }
  const QByteArray line = socket->readLine(static_cast<qint64>(kMaxRequest) + 2);
  if (!line.endsWith('\n')) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  // One request per connection; what follows it is not read.
  disconnect(socket, &QLocalSocket::readyRead, socket, nullptr);
  for (QTimer* patience : socket->findChildren<QTimer*>()) patience->stop();
  // The handler may run the loop (a question, a switch), in which the later start may go and
  // its socket with it.
  QPointer<QLocalSocket> alive(socket);
  const int answer = handle_ ? handle_(line.chopped(1).toStdString()) : 0;
  if (!alive) return;
  alive->write(QByteArray::number(answer) + '\n');
  alive->disconnectFromServer();
}

#endif
