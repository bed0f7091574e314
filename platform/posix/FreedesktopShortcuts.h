#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/FileSystem.h"
#include "shell/DesktopShortcuts.h"

// Shortcuts as freedesktop launchers: a "<title>.desktop" file in the desktop's folder, written
// whole through the file system, then made trusted as the desktops ask before they run one.
class FreedesktopShortcuts : public DesktopShortcuts {
public:
  // Makes a launcher written at a path (the program's form) one the desktop runs; answers why
  // it could not, empty when it could. A launcher left untrusted still works from a menu, and
  // the desktop asks the user before it runs it.
  using Trust = std::function<std::string(const std::string& path)>;

  // desktop: the folder, in the program's form; program: what the launchers start, a path of
  // the file system; icon: an icon's name in the desktop's theme, or a path.
  FreedesktopShortcuts(fs::FileSystem& files, std::string desktop, std::string program,
                       std::string icon, Trust trust = {});

  std::string folder() override { return desktop_; }
  std::string fileName(const std::string& title) override { return title + ".desktop"; }
  fs::Result make(const std::string& path, const Shortcut& shortcut) override;
  // Read from the launcher's Exec key: its program must be this one, word for word.
  std::optional<std::vector<std::string>> argumentsOf(const std::string& path) override;

  // The launcher's text.
  static std::string entryText(const std::string& program, const std::string& icon,
                               const Shortcut& shortcut);
  // A value of type string, escaped as the desktop entry format wants it.
  static std::string escapedValue(const std::string& text);
  // One argument of the Exec key, quoted where it must be (before escapedValue).
  static std::string execArgument(const std::string& argument);
  // A string value as the format reads it back (escapes undone), and the words of an Exec key's
  // value so read; nothing where it breaks the format's rules or holds a field code.
  static std::optional<std::string> unescapedValue(const std::string& value);
  static std::optional<std::vector<std::string>> execWords(const std::string& exec);

  // What the desktops ask of a launcher before they run it: its file executable by those who
  // may read it, and, where GNOME's gio is on the search path (folders separated by ":"), its
  // "metadata::trusted" set.
  static Trust desktopTrust(const std::string& searchPath);

private:
  fs::FileSystem& files_;
  std::string desktop_, program_, icon_;
  Trust trust_;
};
