// iTunes under Wine as the Linux program handles it: found among the user's processes, asked to
// quit through the prefix's own taskkill, waited for on its pidfd, and started by its App Paths
// registration in the prefix, with real processes and a stand-in for Wine that records what it
// was asked.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "TempDir.h"
#include "posix/WineProcessControl.h"

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A program named as Wine shows a Windows program: its command line starts with the Windows
// path. It runs until it is sent SIGTERM, as the stand-in for Wine does for taskkill.
class FakeITunes {
public:
  FakeITunes() {
    pid_ = ::fork();
    if (pid_ == 0) {
      char program[] = "C:\\Program Files\\iTunes\\iTunes.exe";
      char seconds[] = "600";
      char* argv[] = {program, seconds, nullptr};
      ::execv("/bin/sleep", argv);
      ::_exit(127);
    }
  }
  ~FakeITunes() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

private:
  pid_t pid_;
};

struct WineProcessControlTest : ::testing::Test {
  TempDir dir;
  stdfs::path prefix = dir.path() / "prefix";
  stdfs::path bin = dir.path() / "bin";
  stdfs::path log = dir.path() / "wine.log";
  // The process table the control looks at: only the test's own stand-ins, each a link to its
  // folder in /proc. Other suites' stand-ins for iTunes may run beside the tests; asked to quit
  // or waited for, they would not be the test's.
  stdfs::path proc = dir.path() / "proc";

  // A stand-in iTunes, shown in the control's process table.
  std::unique_ptr<FakeITunes> runITunes() {
    auto iTunes = std::make_unique<FakeITunes>();
    stdfs::create_directory_symlink("/proc/" + std::to_string(iTunes->pid()),
                                    proc / std::to_string(iTunes->pid()));
    return iTunes;
  }

  void SetUp() override {
    stdfs::create_directories(proc);
    stdfs::create_directories(prefix / "drive_c" / "Program Files" / "iTunes");
    stdfs::create_directories(prefix / "dosdevices");
    stdfs::create_symlink("../drive_c", prefix / "dosdevices" / "c:");
    stdfs::create_directories(bin);
  }

  // A stand-in for Wine: notes its prefix, folder and arguments, and, asked for taskkill,
  // sends SIGTERM to the processes listed in "quits" (none when it is missing).
  std::string fakeWine() {
    const stdfs::path wine = bin / "wine";
    writeText(wine, "#!/bin/sh\n"
                    "printf '%s|%s|%s\\n' \"$WINEPREFIX\" \"$PWD\" \"$*\" >> '" + log.string() + "'\n"
                    "if [ \"$1\" = taskkill ] && [ -f '" + (dir.path() / "quits").string() + "' ]; then\n"
                    "  kill -TERM $(cat '" + (dir.path() / "quits").string() + "')\n"
                    "fi\n");
    stdfs::permissions(wine, stdfs::perms::owner_all);
    return wine.string();
  }

  // The stand-in's record once it has `lines` lines; a bounded wait for a file the detached
  // program writes, not a measurement.
  std::string wineLog(int lines) {
    for (int i = 0; i < 400; ++i) {
      if (stdfs::exists(log)) {
        const std::string text = readText(log);
        if (std::count(text.begin(), text.end(), '\n') >= lines) return text;
      }
      std::this_thread::sleep_for(25ms);
    }
    return "(no record)";
  }

  void registerITunes(const std::string& file, const std::string& key, const std::string& value) {
    writeText(prefix / file, "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                             "#arch=win64\n\n[" + key + "] 1700000000\n#time=1d9\n@=" + value +
                                 "\n\"Path\"=\"C:\\\\Program Files\\\\iTunes\\\\\"\n\n");
  }
};

const char* const kAppPathsKey =
    "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\iTunes.exe";

}  // namespace

TEST_F(WineProcessControlTest, FindsTheUsersITunesAndWaitsForItToQuitWhenAsked) {
  WineProcessControl control(prefix.string(), fakeWine(), proc.string());
  EXPECT_FALSE(control.find("iTunes.exe")->running());

  const std::unique_ptr<FakeITunes> iTunes = runITunes();
  // Found as soon as it runs under its Windows name.
  std::unique_ptr<RunningProgram> found;
  for (int i = 0; i < 400 && !(found = control.find("iTunes.exe"))->running(); ++i)
    std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(found->running());
  EXPECT_TRUE(control.find("ITUNES.EXE")->running());

  ASSERT_EQ(found->askToQuit(), "");
  // It ends a moment after it was asked; the wait wakes as it ends, not at a later look.
  std::chrono::steady_clock::time_point ended;
  std::thread quitting([&] {
    std::this_thread::sleep_for(300ms);
    ended = std::chrono::steady_clock::now();
    ::kill(iTunes->pid(), SIGKILL);
  });
  const RunningProgram::Wait waited = found->waitForEnd(600s);
  const auto woke = std::chrono::steady_clock::now();
  quitting.join();
  EXPECT_EQ(waited, RunningProgram::Wait::Ended);
  EXPECT_GE(woke, ended);
  EXPECT_LT(woke - ended, 500ms)
      << std::chrono::duration_cast<std::chrono::milliseconds>(woke - ended).count() << " ms";
  EXPECT_FALSE(found->running());
  // Through the prefix's own taskkill, never with /f.
  EXPECT_EQ(wineLog(1), prefix.string() + "|" + stdfs::current_path().string() +
                            "|taskkill /im iTunes.exe\n");
}

TEST_F(WineProcessControlTest, AnITunesThatStaysIsWaitedForUntilTheLimitOrTheUsersStop) {
  WineProcessControl control(prefix.string(), fakeWine(), proc.string());
  const std::unique_ptr<FakeITunes> iTunes = runITunes();
  std::unique_ptr<RunningProgram> found;
  for (int i = 0; i < 400 && !(found = control.find("iTunes.exe"))->running(); ++i)
    std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(found->running());
  ASSERT_EQ(found->askToQuit(), "");  // no "quits": it ignores the request

  EXPECT_EQ(found->waitForEnd(200ms), RunningProgram::Wait::TimedOut);
  // Through a window: handed the process's pidfd and the time left; stopping ends the wait.
  std::vector<ProcessEndSignal> handed;
  const auto window = [&handed](const std::vector<ProcessEndSignal>& endSignals,
                                std::chrono::milliseconds left) {
    handed = endSignals;
    EXPECT_GT(left.count(), 0);
    EXPECT_LE(left, 60s);
    return false;
  };
  EXPECT_EQ(found->waitForEnd(60s, window), RunningProgram::Wait::Stopped);
  EXPECT_EQ(handed.size(), 1u);
  EXPECT_TRUE(found->running());
}

TEST_F(WineProcessControlTest, WithoutWineITunesCannotBeAskedOrStarted) {
  WineProcessControl control(prefix.string(), "", proc.string());
  const std::unique_ptr<FakeITunes> iTunes = runITunes();
  std::unique_ptr<RunningProgram> found;
  for (int i = 0; i < 400 && !(found = control.find("iTunes.exe"))->running(); ++i)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(found->askToQuit(),
            "Wine, which runs it, was not found (no \"wine\" on the search path)");

  registerITunes("system.reg", kAppPathsKey, "\"C:\\\\Program Files\\\\iTunes\\\\iTunes.exe\"");
  writeText(prefix / "drive_c" / "Program Files" / "iTunes" / "iTunes.exe", "MZ");
  EXPECT_EQ(control.start("iTunes.exe", "AppleInc.iTunes_nzyj5cx40ttqa!iTunes"),
            "Wine was not found (no \"wine\" on the search path)");
}

TEST_F(WineProcessControlTest, FindsWineOnTheSearchPath) {
  const std::string wine = fakeWine();
  EXPECT_EQ(WineProcessControl::findWine("/nonexistent:" + bin.string()), wine);
  stdfs::rename(bin / "wine", bin / "wine64");
  EXPECT_EQ(WineProcessControl::findWine(bin.string()), (bin / "wine64").string());
}

// Started as the prefix's shell starts a program by its name: the App Paths registration, the
// user's own first, each name of its path matched without regard to case.
TEST_F(WineProcessControlTest, StartsTheProgramThatAppPathsNamesWithThePrefixsWine) {
  const std::string wine = fakeWine();
  WineProcessControl control(prefix.string(), wine, proc.string());
  const stdfs::path folder = prefix / "drive_c" / "Program Files" / "iTunes";
  writeText(folder / "iTunes.exe", "MZ");

  const struct {
    const char* what;
    std::function<void()> arrange;
    std::string answer;
  } cases[] = {
      {"no registration", [] {},
       "it is not installed (no program \"iTunes.exe\" is registered in the Wine prefix \"" +
           prefix.string() + "\")"},
      {"a registration of a file that is not there",
       [&] { registerITunes("system.reg", kAppPathsKey, "\"C:\\\\Programs\\\\iTunes.exe\""); },
       "the program registered as \"iTunes.exe\", \"C:\\Programs\\iTunes.exe\", is not there"},
      {"a registration of another drive",
       [&] { registerITunes("system.reg", kAppPathsKey, "\"Q:\\\\iTunes.exe\""); },
       "the program registered as \"iTunes.exe\", \"Q:\\iTunes.exe\", is not there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    EXPECT_EQ(control.start("iTunes.exe", "AppleInc.iTunes_nzyj5cx40ttqa!iTunes"), c.answer);
  }
  EXPECT_FALSE(stdfs::exists(log)) << "nothing reached Wine";

  // The machine's registration, its names in other cases, as an expandable string.
  registerITunes("system.reg", "SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\APP PATHS\\\\ITUNES.EXE",
                 "str(2):\"C:\\\\PROGRAM FILES\\\\itunes\\\\ITUNES.exe\"");
  EXPECT_EQ(control.start("iTunes.exe", ""), "");
  EXPECT_EQ(wineLog(1), prefix.string() + "|" + folder.string() +
                            "|C:\\PROGRAM FILES\\itunes\\ITUNES.exe\n");
  // The user's own registration comes first.
  stdfs::create_directories(prefix / "drive_c" / "Apps");
  writeText(prefix / "drive_c" / "Apps" / "iTunes.exe", "MZ");
  registerITunes("user.reg", kAppPathsKey, "\"C:\\\\Apps\\\\iTunes.exe\"");
  EXPECT_EQ(control.start("iTunes.exe", ""), "");
  EXPECT_EQ(wineLog(2).substr(wineLog(2).find('\n') + 1),
            prefix.string() + "|" + (prefix / "drive_c" / "Apps").string() +
                "|C:\\Apps\\iTunes.exe\n");
}

#endif
