/*
 * Builds the program's paths by joining strings with "\" between the parts. Nothing here touches
 * the disk or checks that a folder exists.
 */
#include "Locations.h"

namespace Locations {

std::string musicFolder(const std::string& homeDrive, const std::string& homePath) {
  // homePath is joined to homeDrive as it is, so "C:" and "\Users\x" give "C:\Users\x\My
  // Documents\My Music".
  return homeDrive + homePath + "\\My Documents\\My Music";
}

std::string iTunesFolder(const std::string& music) { return music + "\\iTunes"; }

std::string librariesRoot(const std::string& music) { return music + "\\Molvane"; }

std::string libraryFolder(const std::string& music, const std::string& name) {
  return librariesRoot(music) + "\\" + name;
}

std::string replacedFolder(const std::string& music) {
  return librariesRoot(music) + "\\.replaced";
}

std::string searchPath(const std::string& folder) { return folder + "\\*.*"; }

std::string searchPath(const std::string& folder, const std::string& mask) {
  return folder + "\\" + mask;
}

std::string inFolder(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

std::string folderOf(const std::string& path) {
  auto at = path.find_last_of('\\');
  // A path with no "\" gives an empty folder; "C:\a\b.txt" gives "C:\a".
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

}  // namespace Locations
