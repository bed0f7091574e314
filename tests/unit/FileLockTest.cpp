#include <gtest/gtest.h>

// flock is POSIX's; Windows claims with a mutex, tested with the Win32 classes.
#if !defined(_WIN32)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "TempDir.h"
#include "posix/FileLock.h"

namespace {

// A process of its own that takes the lock, says so on a pipe, and then holds it until killed.
class Holder {
public:
  explicit Holder(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      FileLock lock(path);
      const char done = lock.locked() ? 'y' : 'n';
      if (::write(ready[1], &done, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    if (::read(ready[0], &answer, 1) != 1 || answer != 'y') throw std::runtime_error("no lock");
    ::close(ready[0]);
  }
  // Ends the holder as a crash would: no chance to give anything up.
  void kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  ~Holder() {
    if (pid_ > 0) kill();
  }

private:
  pid_t pid_ = -1;
};

}  // namespace

TEST(FileLock, WithoutWaitingALockThatAnotherProcessHoldsIsRefusedAndTakenOnceItDies) {
  TempDir dir;
  const std::string path = (dir.path() / "molvane.lock").string();
  Holder holder(path);
  {
    FileLock refused(path, FileLock::Wait::No);
    EXPECT_FALSE(refused.locked());
    EXPECT_EQ(refused.error(), EWOULDBLOCK);
  }
  holder.kill();
  // The killed holder's file is still there; its lock went with it.
  ASSERT_TRUE(std::filesystem::exists(path));
  FileLock taken(path, FileLock::Wait::No);
  EXPECT_TRUE(taken.locked());
}

TEST(FileLock, TwoHoldersInOneProcessStillExcludeEachOther) {
  TempDir dir;
  const std::string path = (dir.path() / "molvane.lock").string();
  FileLock first(path, FileLock::Wait::No);
  ASSERT_TRUE(first.locked());
  FileLock second(path, FileLock::Wait::No);
  EXPECT_FALSE(second.locked());
}

TEST(FileLock, AMissingFolderIsAnErrorNotALock) {
  TempDir dir;
  FileLock lock((dir.path() / "no such folder" / "molvane.lock").string(), FileLock::Wait::No);
  EXPECT_FALSE(lock.locked());
  EXPECT_EQ(lock.error(), ENOENT);
}

#endif
