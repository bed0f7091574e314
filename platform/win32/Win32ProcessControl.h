#pragma once

#include "process/ProcessControl.h"

// Finds a program's processes in the system's process snapshot, in this process's session;
// asks them to quit with WM_CLOSE to each visible top-level window, as closing it does; waits
// on their handles. Starts programs through the shell (ShellExecuteEx), which finds them by
// their App Paths registration, or as installed apps through the shell's Applications folder.
class Win32ProcessControl : public ProcessControl {
public:
  std::unique_ptr<RunningProgram> find(const std::string& executableName) override;
  std::string start(const std::string& executableName, const std::string& appId) override;
};
