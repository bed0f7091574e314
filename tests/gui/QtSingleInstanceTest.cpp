#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QTest>
#include <atomic>
#include <cstring>
#include <thread>

#include "TempDir.h"
#include "qt/QtSingleInstance.h"

namespace {

struct QtSingleInstanceTest : ::testing::Test {
  TempDir dir;
  std::string lock = (dir.path() / "molvane.lock").string();
  std::string socket = (dir.path() / "molvane.socket").string();

  struct Later {
    int claimed = -1;  // 1 when it took the claim, 0 when it left it to the running copy
    int answer = 0;
    std::string why;
  };
  // A later start's claim, made on a thread of its own while this one runs the running copy's
  // message loop.
  Later laterClaim(const std::string& request = {}) {
    Later later;
    std::atomic<bool> done{false};
    std::thread thread([&] {
      QtSingleInstance instance(lock, socket);
      later.claimed = instance.claim(request) ? 1 : 0;
      later.answer = instance.answer();
      later.why = instance.why();
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    thread.join();
    return later;
  }

  // A client of the running copy's socket that does what no later start does.
  int connectRaw() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  // Whether the running copy closed the raw client's connection within the time, the running
  // copy's loop running meanwhile.
  bool closedByRunningCopy(int fd, int withinMs) {
    return QTest::qWaitFor(
        [fd] {
          pollfd p{fd, POLLIN, 0};
          if (::poll(&p, 1, 0) <= 0) return false;
          char c;
          return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
        },
        withinMs);
  }
};

}  // namespace

TEST_F(QtSingleInstanceTest, ALaterStartAsksTheRunningCopyToRaiseItsWindowAndLeavesTheClaim) {
  QtSingleInstance running(lock, socket);
  ASSERT_TRUE(running.claim());
  std::vector<std::string> heard;
  running.serve([&](const std::string& request) {
    heard.push_back(request);
    return 0;
  });

  EXPECT_EQ(laterClaim().claimed, 0);
  EXPECT_EQ(laterClaim().claimed, 0);
  EXPECT_EQ(heard, (std::vector<std::string>{"", ""}));
}

TEST_F(QtSingleInstanceTest, ARequestHandedOverIsRunAndItsAnswerComesBack) {
  QtSingleInstance running(lock, socket);
  ASSERT_TRUE(running.claim());
  std::vector<std::string> heard;
  running.serve([&](const std::string& request) {
    heard.push_back(request);
    // A question asked meanwhile runs the loop.
    QTest::qWait(50);
    return request == "activate\tKids" ? 0 : 1;
  });
  Later later = laterClaim("activate\tKids");
  EXPECT_EQ(later.claimed, 0);
  EXPECT_EQ(later.answer, 0);
  later = laterClaim("activate\tParty\tstart-itunes");
  EXPECT_EQ(later.answer, 1);
  EXPECT_EQ(heard, (std::vector<std::string>{"activate\tKids", "activate\tParty\tstart-itunes"}));
}

// Clients that cut their request short, send garbage, never finish it, never read the answer or
// go while it is being made neither stop nor hang the running copy: the next later start is
// answered as ever.
TEST_F(QtSingleInstanceTest, AbusiveClientsNeitherHangNorStopTheRunningCopy) {
  QtSingleInstance running(lock, socket);
  ASSERT_TRUE(running.claim());
  std::vector<std::string> heard;
  int leaving = -1;
  running.serve([&](const std::string& request) {
    heard.push_back(request);
    if (request == "leaving") {
      // The later start goes while its answer is being made, the loop running meanwhile.
      ::close(leaving);
      QTest::qWait(300);
    }
    return 7;
  });
  QTest::qWait(0);  // listening

  // Cut short: part of a line, then gone.
  int fd = connectRaw();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::send(fd, "activate\tKi", 11, 0), 11);
  ::close(fd);
  // Garbage longer than any request, no line end: dropped at once.
  fd = connectRaw();
  const std::string flood(SingleInstance::kMaxRequest + 100, 'x');
  ::send(fd, flood.data(), flood.size(), MSG_NOSIGNAL);
  EXPECT_TRUE(closedByRunningCopy(fd, 5000)) << "a request longer than any was kept";
  ::close(fd);
  // Never finished: dropped once the running copy's patience is over.
  const int silent = connectRaw();
  ASSERT_GE(silent, 0);
  // Never reads its answer.
  fd = connectRaw();
  ASSERT_EQ(::send(fd, "unread\n", 7, 0), 7);
  // Gone while the answer is made.
  leaving = connectRaw();
  ASSERT_EQ(::send(leaving, "leaving\n", 8, 0), 8);
  EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }, 5000));
  QTest::qWait(100);

  const Later later = laterClaim("activate\tKids");
  EXPECT_EQ(later.answer, 7);
  EXPECT_EQ(heard, (std::vector<std::string>{"unread", "leaving", "activate\tKids"}));
  EXPECT_TRUE(closedByRunningCopy(silent, QtSingleInstance::kRequestPatienceMs + 3000))
      << "a client that never finished its request was kept";
  ::close(silent);
  ::close(fd);
}

TEST_F(QtSingleInstanceTest, ARunningCopyThatEndsWithoutAnsweringLeavesTheLaterStartUnanswered) {
  QtSingleInstance running(lock, socket);
  ASSERT_TRUE(running.claim());
  // What a dying copy does to its later starts: takes the request, then closes without a word.
  QLocalServer dying;
  ASSERT_TRUE(dying.listen(QString::fromStdString(socket)));
  QObject::connect(&dying, &QLocalServer::newConnection, [&] {
    while (QLocalSocket* s = dying.nextPendingConnection())
      QObject::connect(s, &QLocalSocket::readyRead, s, [s] { s->abort(); });
  });
  const Later later = laterClaim("activate\tKids");
  EXPECT_EQ(later.claimed, 0);
  EXPECT_EQ(later.answer, SingleInstance::kUnreachable);
  EXPECT_EQ(later.why, "it ended without answering");
}

// The socket is the user's alone: no other user's process can hand the running copy anything.
TEST_F(QtSingleInstanceTest, OnlyTheUserCanReachTheRunningCopy) {
  QtSingleInstance running(lock, socket);
  ASSERT_TRUE(running.claim());
  std::vector<std::string> heard;
  running.serve([&](const std::string& request) { return heard.push_back(request), 0; });
  QTest::qWait(0);
  struct stat st {};
  ASSERT_EQ(::stat(socket.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << (st.st_mode & 0777);
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start a process of another user here";
  // Another user's process (nobody's) tries to connect and say something.
  ::chmod(dir.path().c_str(), 0755);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = connectRaw();
    if (fd < 0) ::_exit(errno == EACCES ? 0 : 4);
    (void)!::send(fd, "activate\tKids\n", 14, MSG_NOSIGNAL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "another user's process reached the socket";
  // The user's own later start, after the other's try: once it is answered, the running copy has
  // dealt with whatever came before it.
  EXPECT_EQ(laterClaim("activate\tMine").answer, 0);
  EXPECT_EQ(heard, std::vector<std::string>{"activate\tMine"});
}

TEST_F(QtSingleInstanceTest, TheRunningCopyReplacesASocketThatACopyWhichDiedLeftBehind) {
  // Bound and never unlinked, as a copy that was killed leaves it: nothing listens there.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(stale);
  ASSERT_TRUE(std::filesystem::is_socket(socket));

  QtSingleInstance running(lock, socket);
  ASSERT_TRUE(running.claim());
  int raised = 0;
  running.serve([&](const std::string&) { return ++raised, 0; });
  EXPECT_EQ(laterClaim().claimed, 0);
  EXPECT_EQ(raised, 1);
}

TEST_F(QtSingleInstanceTest, AClaimGivenUpIsTakenByTheNextStart) {
  {
    QtSingleInstance ended(lock, socket);
    ASSERT_TRUE(ended.claim());
    ended.serve([](const std::string&) { return 0; });
  }
  EXPECT_EQ(laterClaim().claimed, 1);
}

TEST_F(QtSingleInstanceTest, TheFirstStartMakesTheFolderOfItsClaim) {
  const std::filesystem::path folder = dir.path() / "config" / "molvane";
  QtSingleInstance first((folder / "molvane.lock").string(), (folder / "molvane.socket").string());
  EXPECT_TRUE(first.claim());
  EXPECT_TRUE(std::filesystem::exists(folder / "molvane.lock"));
}

TEST_F(QtSingleInstanceTest, AClaimThatCannotBeMadeSaysWhere) {
  writeText(dir.path() / "a file", "");
  const std::string path = (dir.path() / "a file" / "molvane.lock").string();
  QtSingleInstance instance(path, socket);
  try {
    instance.claim();
    FAIL() << "a lock below a file was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}
