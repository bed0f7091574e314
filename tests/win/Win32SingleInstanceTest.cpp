// The claim of the one running copy with the real mutex and windows. The running copy is played
// by a thread of this process, which owns the mutex as a process's main thread would.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "WinTestSupport.h"
#include "win32/Win32SingleInstance.h"

namespace {

const char* const kClass = "MolvaneSingleInstanceTest";
const char* const kCaption = "Molvane single instance test";

std::string uniqueMutexName() {
  static int n = 0;
  return "Local\\Zarnet.Molvane.Test." + std::to_string(GetCurrentProcessId()) + "." +
         std::to_string(++n);
}

// Takes the mutex on a thread of its own and holds it until released; or, with abandon, ends
// that thread still owning it, as a process that crashed would.
class Holder {
public:
  Holder(const std::string& name, bool abandon) {
    std::atomic<bool> owned{false};
    thread_ = std::thread([&, name, abandon] {
      HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
      WaitForSingleObject(mutex, INFINITE);
      owned = true;
      if (!abandon) {
        WaitForSingleObject(release_, INFINITE);
        ReleaseMutex(mutex);
      }
      CloseHandle(mutex);
    });
    while (!owned) Sleep(1);
    if (abandon) thread_.join();
  }
  ~Holder() {
    SetEvent(release_);
    if (thread_.joinable()) thread_.join();
    CloseHandle(release_);
  }

private:
  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread thread_;
};

// A top-level window standing for the running copy's main window.
HWND makeWindow() {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = kClass;
  RegisterClassA(&cls);
  HWND window = CreateWindowA(kClass, kCaption, WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr,
                              nullptr, cls.hInstance, nullptr);
  ShowWindow(window, SW_SHOW);
  return window;
}

void pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

}  // namespace

TEST(Win32SingleInstance, TheFirstStartTakesTheClaim) {
  Win32SingleInstance first(uniqueMutexName(), kClass, kCaption);
  EXPECT_TRUE(first.claim());
}

TEST(Win32SingleInstance, ALaterStartRestoresTheRunningCopysMinimisedWindowAndLeavesTheClaim) {
  const std::string name = uniqueMutexName();
  Holder running(name, false);
  HWND window = makeWindow();
  ShowWindow(window, SW_MINIMIZE);
  pump();
  ASSERT_TRUE(IsIconic(window));

  Win32SingleInstance later(name, kClass, kCaption, 5000);
  EXPECT_FALSE(later.claim());
  // The restore was posted to the window's thread, as it is to the running copy's.
  for (int i = 0; i < 100 && IsIconic(window); ++i) {
    pump();
    Sleep(10);
  }
  EXPECT_FALSE(IsIconic(window));
  EXPECT_EQ(GetForegroundWindow(), window);
  DestroyWindow(window);
}

TEST(Win32SingleInstance, ALaterStartLeavesARunningCopyAloneWhoseWindowNeverShows) {
  const std::string name = uniqueMutexName();
  Holder running(name, false);
  Win32SingleInstance later(name, kClass, "No window has this caption", 200);
  EXPECT_FALSE(later.claim());
}

TEST(Win32SingleInstance, AClaimLeftByACopyThatEndedWithoutGivingItUpIsTakenOver) {
  const std::string name = uniqueMutexName();
  // Kept open here, the mutex outlives its owner, which leaves it abandoned.
  HANDLE kept = CreateMutexA(nullptr, FALSE, name.c_str());
  Holder crashed(name, true);
  ASSERT_EQ(WaitForSingleObject(kept, 0), static_cast<DWORD>(WAIT_ABANDONED));
  ReleaseMutex(kept);
  // Abandoned again for the claim itself.
  Holder crashedAgain(name, true);
  Win32SingleInstance later(name, kClass, kCaption, 200);
  EXPECT_TRUE(later.claim());
  CloseHandle(kept);
}
