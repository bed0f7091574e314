// A program's processes found, asked to quit as a user closing their windows does, waited for
// on their handles, and started through the shell by their App Paths registration: with a
// stand-in for iTunes (tests/win/resources/FakeITunes.cpp) that has a window, as iTunes has.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "win32/Win32ProcessControl.h"

namespace {

using namespace std::chrono_literals;

const char* const kAppPaths =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iTunes.exe";

// The stand-in's full path beside the tests.
std::string fakeITunes() {
  char path[MAX_PATH] = {};
  GetFullPathNameA(MOLVANE_FAKE_ITUNES, MAX_PATH, path, nullptr);
  return path;
}

struct Win32ProcessControlTest : ::testing::Test {
  TempDir dir;
  std::string record = dir.programPath() + "\\record.txt";
  std::string library = dir.programPath() + "\\iTunes Library.itl";
  std::vector<PROCESS_INFORMATION> started;

  void SetUp() override {
    SetEnvironmentVariableA("MOLVANE_FAKE_ITUNES_RECORD", record.c_str());
    SetEnvironmentVariableA("MOLVANE_FAKE_ITUNES_LIBRARY", library.c_str());
    writeText(dir.path() / "iTunes Library.itl", "Jazz iTunes Library.itl");
  }
  void TearDown() override {
    for (const PROCESS_INFORMATION& p : started) {
      TerminateProcess(p.hProcess, 1);  // the test's own clean-up, never the program's way
      WaitForSingleObject(p.hProcess, 30000);
      CloseHandle(p.hProcess);
      CloseHandle(p.hThread);
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAppPaths);
  }

  // Starts the stand-in and waits until its window is there to be asked.
  void startITunes(const std::string& arguments = "") {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + fakeITunes() + "\" " + arguments;
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    started.push_back(process);
    WaitForInputIdle(process.hProcess, 60000);
  }

  // The stand-in's record; waits up to a minute for it to have `lines` lines, for a program
  // started through the shell, whose process is not ours to wait on.
  std::string recorded(std::size_t lines) {
    std::string text;
    for (int i = 0; i < 1200; ++i) {
      text = std::filesystem::exists(dir.path() / "record.txt")
                 ? readText(dir.path() / "record.txt")
                 : "";
      if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
      Sleep(50);
    }
    return text;
  }
};

TEST_F(Win32ProcessControlTest, AsksEachVisibleWindowToCloseAndWaitsForTheProcessToEnd) {
  Win32ProcessControl control;
  EXPECT_FALSE(control.find("iTunes.exe")->running());
  startITunes();
  startITunes();
  std::unique_ptr<RunningProgram> found = control.find("ITUNES.EXE");
  ASSERT_TRUE(found->running());

  ASSERT_EQ(found->askToQuit(), "");
  EXPECT_EQ(found->waitForEnd(600s), RunningProgram::Wait::Ended);
  EXPECT_FALSE(found->running());
  for (const PROCESS_INFORMATION& p : started)
    EXPECT_EQ(WaitForSingleObject(p.hProcess, 0), WAIT_OBJECT_0);
  // Each was asked once, through its visible window only.
  std::vector<std::string> lines;
  std::istringstream text(recorded(6));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"asked to quit", "asked to quit", "ended", "ended",
                                             "started on Jazz iTunes Library.itl",
                                             "started on Jazz iTunes Library.itl"}));
  EXPECT_FALSE(control.find("iTunes.exe")->running());
}

TEST_F(Win32ProcessControlTest, OneThatStaysIsWaitedForUntilTheLimitOrTheUsersStop) {
  Win32ProcessControl control;
  startITunes("/stubborn");
  std::unique_ptr<RunningProgram> found = control.find("iTunes.exe");
  ASSERT_EQ(found->askToQuit(), "");
  EXPECT_EQ(found->waitForEnd(300ms), RunningProgram::Wait::TimedOut);
  std::vector<ProcessEndSignal> handed;
  EXPECT_EQ(found->waitForEnd(60s,
                              [&handed](const std::vector<ProcessEndSignal>& endSignals,
                                        std::chrono::milliseconds) {
                                handed = endSignals;
                                return false;
                              }),
            RunningProgram::Wait::Stopped);
  EXPECT_EQ(handed.size(), 1u);
  EXPECT_TRUE(found->running());
  EXPECT_EQ(recorded(2), "started on Jazz iTunes Library.itl\nasked to quit, stays\n");
}

TEST_F(Win32ProcessControlTest, StartsTheProgramRegisteredInAppPathsOrSaysItIsNotInstalled) {
  Win32ProcessControl control;
  EXPECT_EQ(control.start("iTunes.exe", "AppleInc.iTunes_nzyj5cx40ttqa!iTunes"),
            "it is not installed (no program \"iTunes.exe\" is registered with Windows, and no "
            "app \"AppleInc.iTunes_nzyj5cx40ttqa!iTunes\" is installed)");

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAppPaths, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const std::string program = fakeITunes();
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                 static_cast<DWORD>(program.size() + 1));
  RegCloseKey(key);
  EXPECT_EQ(control.start("iTunes.exe", "AppleInc.iTunes_nzyj5cx40ttqa!iTunes"), "");
  EXPECT_EQ(recorded(1), "started on Jazz iTunes Library.itl\n");
  // Its window, which the asking goes to, comes after its record: waited for, up to a minute.
  for (int i = 0; i < 1200; ++i) {
    const HWND window = FindWindowA(nullptr, "iTunes");
    if (window && IsWindowVisible(window)) break;
    Sleep(50);
  }
  // Ended the way it was started: by asking.
  std::unique_ptr<RunningProgram> found = control.find("iTunes.exe");
  ASSERT_TRUE(found->running());
  ASSERT_EQ(found->askToQuit(), "");
  EXPECT_EQ(found->waitForEnd(600s), RunningProgram::Wait::Ended);
}

}  // namespace
