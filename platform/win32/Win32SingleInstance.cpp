#include "Win32SingleInstance.h"

#include <windows.h>

Win32SingleInstance::Win32SingleInstance(std::string mutexName, std::string windowClass,
                                         std::string caption, unsigned patienceMs)
    : mutexName_(std::move(mutexName)),
      windowClass_(std::move(windowClass)),
      caption_(std::move(caption)),
      patienceMs_(patienceMs) {}

Win32SingleInstance::~Win32SingleInstance() {
  if (mutex_) CloseHandle(mutex_);
}

bool Win32SingleInstance::claim() {
  mutex_ = CreateMutexA(nullptr, FALSE, mutexName_.c_str());
  if (!mutex_)
    throw std::runtime_error("Molvane cannot make sure that it runs only once: the mutex \"" +
                             mutexName_ + "\" cannot be made (system error " +
                             std::to_string(GetLastError()) + ")");
  // The running copy may still be starting: its window shows when it is ready.
  const ULONGLONG giveUp = GetTickCount64() + patienceMs_;
  for (;;) {
    // Abandoned: the copy that held it ended without giving it up, and it is ours now.
    const DWORD state = WaitForSingleObject(mutex_, 0);
    if (state == WAIT_OBJECT_0 || state == WAIT_ABANDONED) return true;
    if (state == WAIT_FAILED)
      throw std::runtime_error("Molvane cannot make sure that it runs only once: the mutex \"" +
                               mutexName_ + "\" cannot be taken (system error " +
                               std::to_string(GetLastError()) + ")");
    HWND window = FindWindowA(windowClass_.empty() ? nullptr : windowClass_.c_str(),
                              caption_.c_str());
    if (window && IsWindowVisible(window)) {
      if (IsIconic(window)) ShowWindowAsync(window, SW_RESTORE);
      // The name dialog, when it was the last window in use, comes up with its owner.
      SetForegroundWindow(GetLastActivePopup(window));
      return false;
    }
    if (GetTickCount64() >= giveUp) return false;
    Sleep(50);
  }
}

void Win32SingleInstance::serve(std::function<void()>) { AllowSetForegroundWindow(ASFW_ANY); }
