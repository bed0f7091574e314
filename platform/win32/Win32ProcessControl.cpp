/*
 * Finds the processes of a named program in the caller's session and wraps their handles in a
 * RunningProgram. That object asks them to quit by posting WM_CLOSE to their visible windows, then
 * polls or waits on the handles to see them end. Starting goes through the shell, first by
 * executable name, then by an installed app's id.
 */
#include "Win32ProcessControl.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>

#include "Win32Text.h"

namespace {

// Owns the handles that find opened and closes them when destroyed, so it cannot be copied.
class Win32RunningProgram : public RunningProgram {
public:
  Win32RunningProgram(std::vector<DWORD> ids, std::vector<HANDLE> handles, std::string unheld)
      : ids_(std::move(ids)), handles_(std::move(handles)), unheld_(std::move(unheld)) {}
  ~Win32RunningProgram() override {
    for (HANDLE h : handles_) CloseHandle(h);
  }
  Win32RunningProgram(const Win32RunningProgram&) = delete;
  Win32RunningProgram& operator=(const Win32RunningProgram&) = delete;

  // One that could not be held runs as far as anyone can tell.
  bool running() override { return !unheld_.empty() || RunningProgram::running(); }

  std::string askToQuit() override {
    // A process that cannot be waited for could not be told from one that quit.
    if (!unheld_.empty()) return unheld_;
    // The callback gets this object through the LPARAM and only posts, so it returns without
    // waiting for any window to close.
    EnumWindows(
        [](HWND window, LPARAM self) -> BOOL {
          const auto& ids = reinterpret_cast<Win32RunningProgram*>(self)->ids_;
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          // Windows of other processes and hidden windows are skipped; every window is visited
          // because TRUE keeps the enumeration going.
          if (IsWindowVisible(window) && std::find(ids.begin(), ids.end(), owner) != ids.end())
            PostMessageW(window, WM_CLOSE, 0, 0);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
    return {};
  }

protected:
  // A zero-timeout wait that times out means the process has not ended yet; the handle itself
  // serves as the end signal.
  std::vector<ProcessEndSignal> stillRunning() override {
    std::vector<ProcessEndSignal> running;
    for (HANDLE h : handles_)
      if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT)
        running.push_back(reinterpret_cast<ProcessEndSignal>(h));
    return running;
  }

  void waitPlainly(const std::vector<ProcessEndSignal>& endSignals,
                   std::chrono::milliseconds upTo) override {
    std::vector<HANDLE> handles;
    for (ProcessEndSignal s : endSignals) handles.push_back(reinterpret_cast<HANDLE>(s));
    // WaitForMultipleObjects takes at most MAXIMUM_WAIT_OBJECTS handles, so only the first that
    // many are waited on.
    if (handles.size() > MAXIMUM_WAIT_OBJECTS) handles.resize(MAXIMUM_WAIT_OBJECTS);
    // FALSE returns as soon as any one process ends; a negative limit becomes zero, a single
    // check.
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                           static_cast<DWORD>(std::max<long long>(0, upTo.count())));
  }

private:
  std::vector<DWORD> ids_;
  std::vector<HANDLE> handles_;
  std::string unheld_;  // why a process found could not be held, empty when each was
};

// The shell's start of a file or shell name, without a box of its own on failure: answers the
// system's error code, 0 when it started.
DWORD shellStart(const std::wstring& file) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NO_UI keeps the shell from showing its own error box; NOASYNC makes the call finish its work
  // before returning.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&info)) return 0;
  const DWORD error = GetLastError();
  // A failure with no error code is reported as not found, so the caller never mistakes it for
  // success.
  return error ? error : ERROR_FILE_NOT_FOUND;
}

std::wstring wide(const std::string& text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(size > 0 ? size : 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), size);
  // The measured size counts the terminating zero, which is dropped here; a failed conversion
  // leaves an empty string.
  out.resize(out.size() - 1);
  return out;
}

bool notFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_NO_ASSOCIATION;
}

std::string reason(DWORD error) {
  const std::string text = systemText(error);
  return text.empty() ? "error " + std::to_string(error) : text;
}

}  // namespace

std::unique_ptr<RunningProgram> Win32ProcessControl::find(const std::string& executableName) {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  std::vector<DWORD> ids;
  std::vector<HANDLE> handles;
  std::string unheld;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
      // Executable names are compared without regard to case.
      if (lstrcmpiA(entry.szExeFile, executableName.c_str()) != 0) continue;
      DWORD its = 0;
      // Processes in other sessions, such as another signed-in user's, are not counted.
      if (!ProcessIdToSessionId(entry.th32ProcessID, &its) || its != session) continue;
      HANDLE process =
          OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
      if (!process) {
        // Gone since the snapshot, or out of this user's reach.
        const DWORD error = GetLastError();
        // ERROR_INVALID_PARAMETER means the process has already gone. Any other failure is
        // recorded, and only the first reason is kept.
        if (error != ERROR_INVALID_PARAMETER && unheld.empty())
          unheld = "it runs with rights that Molvane does not have (" + reason(error) + ")";
        continue;
      }
      ids.push_back(entry.th32ProcessID);
      handles.push_back(process);
    }
    CloseHandle(snapshot);
  }
  // An object is returned even when nothing matched.
  return std::make_unique<Win32RunningProgram>(std::move(ids), std::move(handles),
                                               std::move(unheld));
}

std::string Win32ProcessControl::start(const std::string& executableName,
                                       const std::string& appId) {
  DWORD error = shellStart(wide(executableName));
  if (error == 0) return {};
  // Only a not-found answer tries the app id. For example, a missing program with id "X" tries
  // "shell:AppsFolder\X"; if that is also not found, the message names both.
  if (notFound(error) && !appId.empty()) {
    error = shellStart(L"shell:AppsFolder\\" + wide(appId));
    if (error == 0) return {};
    if (notFound(error))
      return "it is not installed (no program \"" + executableName +
             "\" is registered with Windows, and no app \"" + appId + "\" is installed)";
  } else if (notFound(error)) {
    return "it is not installed (no program \"" + executableName +
           "\" is registered with Windows)";
  }
  return reason(error);
}
