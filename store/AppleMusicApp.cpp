#include "AppleMusicApp.h"

#include <cstring>

#include "Locations.h"

namespace AppleMusicApp {

namespace {

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool beginsWithPrefix(const std::string& name) {
  const std::size_t length = std::strlen(kPackagePrefix);
  if (name.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (asciiUpper(name[i]) != asciiUpper(kPackagePrefix[i])) return false;
  return true;
}

}  // namespace

bool isSetUp(const std::vector<std::string>& packageFolders, fs::FileSystem& files) {
  // Only the app's own folders are asked for: the folder holds one per app the user has.
  const std::string mask = std::string(kPackagePrefix) + "*";
  for (const std::string& folder : packageFolders) {
    if (folder.empty()) continue;
    for (const fs::DirEntry& entry : files.findEntries(Locations::searchPath(folder, mask)))
      if (entry.isDirectory && beginsWithPrefix(entry.name)) return true;
  }
  return false;
}

}  // namespace AppleMusicApp
