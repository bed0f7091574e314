#pragma once

#include <string>

#include "process/InstalledITunes.h"

// The iTunes that App Paths name (the user's own registration first, then the machine's): its
// iTunes.exe's version resource, as Windows reads it.
class Win32InstalledITunes : public InstalledITunes {
public:
  std::string version() override;

  // The file version of the program at path, from its version resource; empty when it has
  // none or cannot be read.
  static std::string versionOfFile(const std::string& path);
};
