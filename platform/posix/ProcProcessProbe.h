#pragma once

#include <string>
#include <vector>

#include "process/ProcessProbe.h"

// Reads the process table under /proc (or another folder, for tests).
class ProcProcessProbe : public ProcessProbe {
public:
  explicit ProcProcessProbe(std::string procFolder = "/proc") : proc_(std::move(procFolder)) {}
  bool isRunning(const std::string& executableName) override;

  // The processes of that executable name, as isRunning looks for them; with ownOnly, only
  // those of the user running this process.
  std::vector<int> find(const std::string& executableName, bool ownOnly) const;
  // Whether the process of that number runs the executable, as isRunning looks for it.
  bool runs(int pid, const std::string& executableName) const;

private:
  std::string proc_;
};
