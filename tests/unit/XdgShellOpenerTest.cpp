#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "TempDir.h"
#include "posix/XdgShellOpener.h"

namespace stdfs = std::filesystem;

namespace {

class XdgShellOpenerTest : public ::testing::Test {
protected:
  // An xdg-open that records its argument once the test lets it (the "go" file), so the test
  // can tell whether open() waited for it.
  void makeFakeXdgOpen(const stdfs::path& folder) {
    stdfs::create_directories(folder);
    const stdfs::path script = folder / "xdg-open";
    const std::string d = dir.path().string();
    writeText(script,
              "#!/bin/sh\n"
              "i=0\n"
              "while [ ! -e '" + d + "/go' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
              "if [ -e '" + d + "/go' ]; then w=after; else w=before; fi\n"
              "printf '%s %s\\n' \"$w\" \"$1\" >> '" + d + "/log'\n");
    stdfs::permissions(script, stdfs::perms::owner_all);
  }

  // Waits for the fake to have written `lines` lines; a bounded wait, not a measurement.
  std::string waitForLog(int lines) {
    for (int i = 0; i < 600; ++i) {
      if (stdfs::exists(dir.path() / "log")) {
        const std::string text = readText(dir.path() / "log");
        if (std::count(text.begin(), text.end(), '\n') >= lines) return text;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "(no record)";
  }

  TempDir dir;
};

TEST_F(XdgShellOpenerTest, FindsXdgOpenOnlyInAbsoluteSearchFolders) {
  const stdfs::path bin = dir.path() / "bin";
  makeFakeXdgOpen(bin);
  stdfs::create_directories(dir.path() / "plain");
  writeText(dir.path() / "plain" / "xdg-open", "not executable");
  stdfs::permissions(dir.path() / "plain" / "xdg-open", stdfs::perms::owner_read);
  stdfs::create_directories(dir.path() / "dir" / "xdg-open");

  const std::string none = (dir.path() / "plain").string() + ":" + (dir.path() / "dir").string();
  EXPECT_EQ(XdgShellOpener(none).program(), "");
  EXPECT_EQ(XdgShellOpener(none + "::" + bin.string()).program(), (bin / "xdg-open").string());
  EXPECT_EQ(XdgShellOpener("").program(), "");

  // A relative entry would depend on the current folder; it is passed over.
  const auto cwd = stdfs::current_path();
  stdfs::current_path(dir.path());
  EXPECT_EQ(XdgShellOpener("bin").program(), "");
  EXPECT_EQ(XdgShellOpener(":").program(), "");
  stdfs::current_path(cwd);
}

TEST_F(XdgShellOpenerTest, MapsFilePathsButNotWebAddresses) {
  EXPECT_EQ(XdgShellOpener::argumentFor("\\opt\\molvane\\Molvane Help.chm"),
            "/opt/molvane/Molvane Help.chm");
  EXPECT_EQ(XdgShellOpener::argumentFor("http://www.example.com/a\\b"),
            "http://www.example.com/a\\b");
}

TEST_F(XdgShellOpenerTest, StartsDetachedWithoutWaitingOrLeavingAChild) {
  const stdfs::path bin = dir.path() / "bin";
  makeFakeXdgOpen(bin);
  XdgShellOpener shell("/nonexistent:" + bin.string());

  writeText(dir.path() / "Molvane Help.chm", "help");
  const std::string help = toProgramPath(dir.path() / "Molvane Help.chm");
  EXPECT_EQ(shell.open(0, "open", help, "", "", 3), "");
  // open() has returned while the fake still waits for this file: it did not wait.
  writeText(dir.path() / "go", "");
  const std::string opened = "after " + (dir.path() / "Molvane Help.chm").string() + "\n";
  EXPECT_EQ(waitForLog(1), opened);

  // The middle process was reaped and xdg-open is not our child: nothing is left to wait for.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  EXPECT_EQ(shell.open(0, "", "https://www.example.com/", "", "", 5), "");
  EXPECT_EQ(waitForLog(2), opened + "after https://www.example.com/\n");
}

// What keeps the shell from starting anything is answered in words, and nothing is left
// running.
TEST_F(XdgShellOpenerTest, WhatStopsTheOpeningIsAnswered) {
  const stdfs::path good = dir.path() / "good";
  makeFakeXdgOpen(good);
  writeText(dir.path() / "go", "");
  // An xdg-open the system cannot run: no interpreter line and no program format it knows.
  const stdfs::path broken = dir.path() / "broken";
  stdfs::create_directories(broken);
  writeText(broken / "xdg-open", std::string("\x7f"
                                             "ELF garbage",
                                             12));
  stdfs::permissions(broken / "xdg-open", stdfs::perms::owner_all);
  writeText(dir.path() / "Molvane Help.chm", "help");
  const std::string help = toProgramPath(dir.path() / "Molvane Help.chm");

  const struct {
    const char* name;
    std::string searchPath, operation, file, answer;
  } cases[] = {
      {"no xdg-open", (dir.path() / "empty").string(), "open", help, XdgShellOpener::kNoXdgOpen},
      {"a missing file", good.string(), "open", toProgramPath(dir.path() / "Missing.chm"),
       std::strerror(ENOENT)},
      {"an xdg-open that cannot run", broken.string(), "open", help, std::strerror(ENOEXEC)},
      {"a verb xdg-open lacks", good.string(), "print", help,
       "xdg-open cannot \"print\" anything, it only opens"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XdgShellOpener(c.searchPath).open(0, c.operation, c.file, "", "", 3), c.answer);
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  EXPECT_FALSE(stdfs::exists(dir.path() / "log")) << "nothing reached xdg-open";

  // An existing file and a web address, which is no file, are handed over.
  EXPECT_EQ(XdgShellOpener(good.string()).open(0, "open", help, "", "", 3), "");
  EXPECT_EQ(XdgShellOpener(good.string()).open(0, "", "https://www.example.com/", "", "", 5), "");
  EXPECT_EQ(waitForLog(2), "after " + (dir.path() / "Molvane Help.chm").string() +
                               "\nafter https://www.example.com/\n");
}

}  // namespace
