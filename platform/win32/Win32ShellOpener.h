#pragma once

#include "shell/ShellOpener.h"

// The shell's "open" through ShellExecuteA; a failure it answers is told in words.
class Win32ShellOpener : public ShellOpener {
public:
  std::string open(std::uintptr_t owner, const std::string& operation, const std::string& file,
                   const std::string& parameters, const std::string& directory,
                   int showCommand) override;

  // The words for a value ShellExecuteA answers of 32 or less.
  static std::string reasonFor(std::intptr_t code);
};
