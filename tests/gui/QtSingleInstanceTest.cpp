#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

  // A later start's claim, made on a thread of its own while this one runs the running copy's
  // message loop: 1 when it took the claim, 0 when it left it to the running copy.
  int laterClaim() {
    std::atomic<int> answer{-1};
    std::thread later([&] {
      QtSingleInstance instance(lock, socket);
      answer = instance.claim() ? 1 : 0;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer != -1; }, 20000));
    later.join();
    return answer;
  }
};

}  // namespace

TEST_F(QtSingleInstanceTest, ALaterStartAsksTheRunningCopyToRaiseItsWindowAndLeavesTheClaim) {
  QtSingleInstance running(lock, socket);
  ASSERT_TRUE(running.claim());
  int raised = 0;
  running.serve([&] { ++raised; });

  EXPECT_EQ(laterClaim(), 0);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(laterClaim(), 0);
  EXPECT_EQ(raised, 2);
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
  running.serve([&] { ++raised; });
  EXPECT_EQ(laterClaim(), 0);
  EXPECT_EQ(raised, 1);
}

TEST_F(QtSingleInstanceTest, AClaimGivenUpIsTakenByTheNextStart) {
  {
    QtSingleInstance ended(lock, socket);
    ASSERT_TRUE(ended.claim());
    ended.serve([] {});
  }
  EXPECT_EQ(laterClaim(), 1);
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
