#pragma once

#include <string>

#include "instance/SingleInstance.h"

// One running copy on Windows: the claim is a named mutex in the session's own namespace
// ("Local\"), which the system gives up when its owner ends, however it ends; a later start
// finds the running copy's main window by its class and caption and brings it to the front
// itself (a program the user just started may take the foreground).
class Win32SingleInstance : public SingleInstance {
public:
  // An empty windowClass matches a window of any class. A later start waits up to patienceMs for
  // the running copy's window to show.
  Win32SingleInstance(std::string mutexName, std::string windowClass, std::string caption,
                      unsigned patienceMs = 10000);
  ~Win32SingleInstance() override;
  Win32SingleInstance(const Win32SingleInstance&) = delete;
  Win32SingleInstance& operator=(const Win32SingleInstance&) = delete;

  bool claim() override;
  // Lets a later start take the foreground; raise is not needed.
  void serve(std::function<void()> raise) override;

private:
  std::string mutexName_, windowClass_, caption_;
  unsigned patienceMs_;
  void* mutex_ = nullptr;
};
