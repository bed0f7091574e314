#pragma once

#include <string>

// Which version of iTunes is installed, as its program's version resource says.
class InstalledITunes {
public:
  virtual ~InstalledITunes() = default;
  // The version, e.g. "12.13.2.3"; empty when it cannot be told.
  virtual std::string version() = 0;
};
