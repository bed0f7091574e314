#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/FileSystem.h"

// Shortcuts on the user's desktop that start this program with arguments: a .lnk made through
// the shell on Windows, a freedesktop launcher (.desktop) elsewhere. Which program they start,
// and with which icon, is the system's part; what they say and the arguments are the caller's.
class DesktopShortcuts {
public:
  struct Shortcut {
    std::string title;                   // what the desktop shows under it
    std::string comment;                 // what it does, in a sentence
    std::vector<std::string> arguments;  // given to the program as they are
  };

  virtual ~DesktopShortcuts() = default;
  // The user's desktop folder, in the program's form; empty when the system names none.
  virtual std::string folder() = 0;
  // The name of the file a shortcut with this title is kept in.
  virtual std::string fileName(const std::string& title) = 0;
  // Makes the shortcut at path, replacing a file of that name.
  virtual fs::Result make(const std::string& path, const Shortcut& shortcut) = 0;
  // The arguments the shortcut at path starts this program with; nothing when the file is no
  // shortcut, cannot be read, or starts another program.
  virtual std::optional<std::vector<std::string>> argumentsOf(const std::string& path) = 0;
};
