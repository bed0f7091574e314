#pragma once

#include <string>

#include "shell/DesktopShortcuts.h"

// Shortcuts as the Windows shell makes them: a "<title>.lnk" through IShellLinkW and
// IPersistFile, starting the program with the arguments joined as the C run-time library
// splits them again, in the program's folder, with iTunes' icon when iTunes is installed and
// the program's own otherwise.
class Win32DesktopShortcuts : public DesktopShortcuts {
public:
  // program: the full path of Molvane.exe; desktop: the user's desktop folder (empty: none).
  Win32DesktopShortcuts(std::string program, std::string desktop);

  std::string folder() override { return desktop_; }
  std::string fileName(const std::string& title) override { return title + ".lnk"; }
  fs::Result make(const std::string& path, const Shortcut& shortcut) override;
  // Read as the shell reads a .lnk: its target compared with the program's path as Windows
  // compares paths, its arguments split as the C run-time library splits them.
  std::optional<std::vector<std::string>> argumentsOf(const std::string& path) override;

  // iTunes.exe as its App Paths registration names it (the user's first, then the machine's);
  // empty when it names none that exists.
  static std::string iTunesProgram();

private:
  std::string program_, desktop_;
};
