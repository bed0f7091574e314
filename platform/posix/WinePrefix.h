#pragma once

#include <string>

// The user's own Wine prefix, where iTunes for Windows may run: $WINEPREFIX, or ~/.wine when
// that is unset. Only paths are made here; nothing is read or written.
class WinePrefix {
public:
  // winePrefix: the value of $WINEPREFIX, empty when unset; user: the value of $USER, which
  // names the prefix's user as Wine names it. Paths of the file system.
  WinePrefix(const std::string& winePrefix, const std::string& home, const std::string& user);

  const std::string& folder() const { return folder_; }
  // iTunes' preferences of the prefix's user, who bears the name of the user running Wine ($USER,
  // else the name the system knows), in
  // C:\users\<name>\AppData\Roaming\Apple Computer\iTunes. Empty when there is no such name.
  std::string iTunesPreferenceFile() const;
  // The same user's package data folders, C:\users\<name>\AppData\Local\Packages, where the
  // apps from the Microsoft Store keep their data. Empty when there is no such name.
  std::string appPackagesFolder() const;
  // The prefix's drive links, "dosdevices": "c:" leads to drive C:, and so on.
  std::string drives() const { return folder_ + "/dosdevices"; }

  // The name of the user running this process, as the system knows it; empty when unknown.
  static std::string userName();

private:
  // C:\users\<name> in the prefix; empty when the user has no usable name.
  std::string userFolder() const;

  std::string folder_;
  std::string user_;
};
