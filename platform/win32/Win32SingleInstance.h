#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "instance/SingleInstance.h"

// One running copy on Windows: the claim is a named mutex in the session's own namespace
// ("Local\"), which the system gives up when its owner ends, however it ends; a later start
// finds the running copy's main window by its class and caption and brings it to the front
// itself (a program the user just started may take the foreground). A request goes over a
// named pipe whose name holds the user's session and SID, made with the system's default
// security (only the user, the system and administrators may write to it), refusing clients
// from the network; a later start hands its request only to a pipe whose server runs as the
// same user.
class Win32SingleInstance : public SingleInstance {
public:
  // An empty windowClass matches a window of any class. A later start waits up to patienceMs for
  // the running copy's window to show and its pipe to open.
  Win32SingleInstance(std::string mutexName, std::string windowClass, std::string caption,
                      unsigned patienceMs = 10000);
  ~Win32SingleInstance() override;
  Win32SingleInstance(const Win32SingleInstance&) = delete;
  Win32SingleInstance& operator=(const Win32SingleInstance&) = delete;

  bool claim(const std::string& request = {}) override;
  // Lets a later start take the foreground, and listens on the pipe from a thread of its own;
  // handle runs on this thread, from its message loop (any loop that takes sent messages).
  void serve(std::function<int(const std::string& request)> handle) override;

  // The pipe the running copy listens on: "\\.\pipe\" + the mutex's name without "Local\",
  // the session's number and the user's SID.
  const std::string& pipeName() const { return pipeName_; }

  // Whether two users' identities (SIDs in text form) are one user's: never when either could
  // not be read.
  static bool sameUser(const std::string& ours, const std::string& theirs);
  // The user whose running copy a later start hands its request to: this process's own unless
  // set (a test plays a start of another user with it).
  void trustOnly(std::string user) { user_ = std::move(user); }

  // How long the running copy waits for a later start to finish its request, and then to
  // take its answer.
  static constexpr unsigned kRequestPatienceMs = 5000;

private:
  struct Connection;
  // Hands the request over the pipe to the running copy and waits for its answer.
  void handOver(const std::string& request, ULONGLONG giveUp);
  static DWORD WINAPI listen(void* self);
  static DWORD WINAPI talk(void* connection);
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::string mutexName_, windowClass_, caption_, pipeName_, user_;
  unsigned patienceMs_;
  HANDLE mutex_ = nullptr;
  // Serving: the window on this thread that runs the requests, the listening thread, the
  // threads talking to later starts (the listening thread's own), and the event that stops
  // them.
  std::function<int(const std::string&)> handle_;
  HWND window_ = nullptr;
  HANDLE listener_ = nullptr;
  HANDLE stop_ = nullptr;
  std::vector<HANDLE> talkers_;
  bool stopping_ = false;
};
