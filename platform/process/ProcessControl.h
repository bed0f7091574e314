#pragma once

#include <memory>
#include <string>

#include "RunningProgram.h"

// Another program's processes as a user handles them: asked to quit, waited for, and started
// again, so that files are swapped only once the program has let go of them.
class ProcessControl {
public:
  virtual ~ProcessControl() = default;

  // The processes of that executable name (compared without regard to case) that run for this
  // user, in this session where the system has sessions; none found gives a RunningProgram
  // that is not running.
  virtual std::unique_ptr<RunningProgram> find(const std::string& executableName) = 0;

  // Starts the program as the shell starts one by its name: the program registered under
  // executableName (Windows' App Paths), or, where none is and appId is given, the installed
  // app of that application user model ID. Answers why it could not be started, in words that
  // can follow "could not be started: ", empty when it was.
  virtual std::string start(const std::string& executableName, const std::string& appId) = 0;
};
