#pragma once

#include <string>
#include <vector>

// The user's folders as the system names them (SHGetKnownFolderPath), wherever the user or an
// administrator moved them, in the program's 8-bit form. Empty when the system names none, or
// names one that the system code page cannot spell (the program's file calls could not reach
// it).
class Win32KnownFolders {
public:
  static std::string music();           // FOLDERID_Music
  static std::string desktop();         // FOLDERID_Desktop
  static std::string roamingAppData();  // FOLDERID_RoamingAppData, %APPDATA%
  static std::string localAppData();    // FOLDERID_LocalAppData, %LOCALAPPDATA%
  // The user's package data folders, %LOCALAPPDATA%\Packages: one folder per app from the
  // Microsoft Store. Empty when there is no %LOCALAPPDATA%.
  static std::string appPackages();

  // Where iTunes keeps its preferences, "iTunesPrefs.xml": the Microsoft Store edition's place
  // first, then the other edition's. Uninstalling the Store edition removes its folder, while
  // the other edition leaves its file behind, so the first that exists is the one in use.
  static std::vector<std::string> iTunesPreferenceFiles();
};
