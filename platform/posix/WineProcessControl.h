#pragma once

#include <string>

#include "ProcProcessProbe.h"
#include "process/ProcessControl.h"

// Windows programs run under Wine in the user's own prefix: found among this user's processes
// (as ProcProcessProbe finds them), asked to quit through the prefix's own "taskkill" without
// "/f", which posts WM_CLOSE to their windows as closing them does, and waited for on their
// pidfds. A program is started as the prefix's shell would start it by its name: the one that
// its App Paths registration names, run with the prefix's Wine.
class WineProcessControl : public ProcessControl {
public:
  // prefix: the Wine prefix's folder; wine: the Wine program that runs in it, empty when
  // there is none; procFolder: the process table.
  WineProcessControl(std::string prefix, std::string wine, std::string procFolder = "/proc");

  // The Wine program on the search path ("wine", else "wine64"), else Debian's own
  // /usr/lib/wine/wine64; empty when there is none.
  static std::string findWine(const std::string& searchPath);

  std::unique_ptr<RunningProgram> find(const std::string& executableName) override;
  // The application user model ID is not looked at: there is no Microsoft Store under Wine.
  std::string start(const std::string& executableName, const std::string& appId) override;

  // The program registered under that name in the prefix's App Paths, the user's own
  // registration first, as the Windows path it holds; empty when none is.
  std::string registeredProgram(const std::string& executableName) const;
  // A Windows path of the prefix as a path of the file system, each name matched without
  // regard to case as Wine does; empty when it leads to nothing.
  std::string unixPath(const std::string& windowsPath) const;

private:
  std::string prefix_;
  std::string wine_;
  ProcProcessProbe processes_;
};
