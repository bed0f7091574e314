#include "WinePrefix.h"

#include <pwd.h>
#include <unistd.h>

WinePrefix::WinePrefix(const std::string& winePrefix, const std::string& home,
                       const std::string& user)
    : folder_(winePrefix.empty() ? home + "/.wine" : winePrefix), user_(user) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

std::string WinePrefix::userFolder() const {
  // Wine names the prefix's user as $USER does, and as the system does when it is unset.
  const std::string user = user_.empty() ? userName() : user_;
  // Without a name there is no user folder to look in.
  if (user.empty() || user.find('/') != std::string::npos || user == "." || user == "..")
    return {};
  return folder_ + "/drive_c/users/" + user;
}

std::string WinePrefix::iTunesPreferenceFile() const {
  const std::string user = userFolder();
  return user.empty() ? user : user + "/AppData/Roaming/Apple Computer/iTunes/iTunesPrefs.xml";
}

std::string WinePrefix::appPackagesFolder() const {
  const std::string user = userFolder();
  return user.empty() ? user : user + "/AppData/Local/Packages";
}

std::string WinePrefix::userName() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_name ? entry->pw_name : "";
}
