// The progress dialog waiting for a process to end: the same dialog as a copy's, with the text
// in place of the file and a bar that moves on its own; woken by the process's end (its pidfd)
// through the event loop, shown after half a second, and heard when "Cancel" is pressed.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <vector>

#include "qt/QtProgressDisplay.h"

namespace {

using namespace std::chrono_literals;

// A child process that sleeps for the time given, with a pidfd to wait on.
class Sleeper {
public:
  explicit Sleeper(const char* seconds) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/bin/sleep", "sleep", seconds, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  }
  ~Sleeper() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    if (fd_ >= 0) ::close(fd_);
  }
  std::vector<ProcessEndSignal> endSignals() const { return {fd_}; }
  bool ended() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }

private:
  pid_t pid_;
  int fd_ = -1;
};

}  // namespace

TEST(ProgressWaiting, IsTheCopysDialogWithTheTextAndABarOfItsOwn) {
  QtProgressDisplay display;
  display.begin("Making library active", 0);
  const QSize copying = display.dialog()->size();
  display.end();

  display.beginWaiting("Making library active", "Waiting for iTunes to quit...");
  QProgressDialog* dialog = display.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->size(), copying);
  EXPECT_EQ(dialog->windowTitle(), "Making library active");
  EXPECT_EQ(dialog->labelText(), "Waiting for iTunes to quit...");
  EXPECT_EQ(dialog->maximum(), 0);  // moves on its own
  EXPECT_FALSE(dialog->isVisible());
  display.end();
}

TEST(ProgressWaiting, WakesWhenTheProcessEndsShowsAfterHalfASecondAndHearsCancel) {
  QtProgressDisplay display;
  display.beginWaiting("Making library active", "Waiting for iTunes to quit...");

  // A process that ends by itself: the wait ends with it, long before its limit.
  Sleeper quick("0.2");
  ASSERT_GE(quick.endSignals()[0], 0);
  const auto began = std::chrono::steady_clock::now();
  EXPECT_TRUE(display.wait(quick.endSignals(), 600s));
  EXPECT_TRUE(quick.ended());
  EXPECT_LT(std::chrono::steady_clock::now() - began, 300s);

  // One that stays: the wait takes the time it was given, and the dialog shows on the way.
  Sleeper stays("600");
  EXPECT_TRUE(display.wait(stays.endSignals(), 700ms));
  EXPECT_FALSE(stays.ended());
  ASSERT_NE(display.dialog(), nullptr);
  EXPECT_TRUE(display.dialog()->isVisible());
  EXPECT_EQ(display.dialog()->windowModality(), Qt::ApplicationModal);

  // "Cancel" pressed while it waits ends the wait, answering that the user stopped it.
  QTimer::singleShot(0, [&display] {
    if (QPushButton* cancel = display.dialog()->findChild<QPushButton*>()) cancel->click();
  });
  EXPECT_FALSE(display.wait(stays.endSignals(), 600s));
  EXPECT_FALSE(stays.ended());
  display.end();
  EXPECT_EQ(display.dialog(), nullptr);
}

#endif
