#pragma once

#include <string>

// The desktop's own names for the user's folders (xdg-user-dirs): lines such as
//   XDG_MUSIC_DIR="$HOME/Music"
// in $XDG_CONFIG_HOME/user-dirs.dirs. Wine links a prefix's Music folder to the same place.
class XdgUserDirs {
public:
  // The Music folder, a path of the file system ("/" separators): the file's XDG_MUSIC_DIR,
  // "$HOME/Music" when the file or the line is missing or cannot be read. Empty when the line
  // turns the folder off by naming the home folder itself. configHome is $XDG_CONFIG_HOME, or
  // home + "/.config" when that is unset.
  static std::string musicFolder(const std::string& home, const std::string& configHome);
  // The desktop's folder: the file's XDG_DESKTOP_DIR, "$HOME/Desktop" when the file or the line
  // is missing or cannot be read. Naming the home folder itself makes the home the desktop.
  static std::string desktopFolder(const std::string& home, const std::string& configHome);

  // The folder one key names in the file's text, "$HOME" taken as home; empty when no line
  // sets the key to a usable value (a path beginning with "$HOME" or "/"). The last such line
  // counts, as when the shell reads the file.
  static std::string folderIn(const std::string& text, const std::string& key,
                              const std::string& home);
};
