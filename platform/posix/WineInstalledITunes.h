#pragma once

#include <string>

#include "WineProcessControl.h"
#include "process/InstalledITunes.h"

// The iTunes of a Wine prefix: the version resource of the iTunes.exe that the prefix's App
// Paths name, read from the file.
class WineInstalledITunes : public InstalledITunes {
public:
  explicit WineInstalledITunes(const WineProcessControl& prefix) : prefix_(prefix) {}
  std::string version() override;

  // The version resource's file version of the program at path (a path of this system);
  // empty when there is none.
  static std::string versionOfFile(const std::string& path);

private:
  const WineProcessControl& prefix_;
};
