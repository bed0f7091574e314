#include "MusicFolderChoice.h"

#include "FolderNames.h"
#include "Locations.h"

namespace {

std::string withoutTrailingSeparators(std::string folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

MusicFolderChoice chooseMusicFolder(const std::vector<std::string>& candidates,
                                    fs::FileSystem& files) {
  MusicFolderChoice choice;
  for (const std::string& candidate : candidates) {
    if (candidate.empty()) continue;
    const std::string folder = withoutTrailingSeparators(candidate);
    bool seen = false;
    for (const std::string& earlier : choice.lookedAt)
      if (FolderNames::sameFolder(files, earlier, folder)) seen = true;
    if (!seen) choice.lookedAt.push_back(folder);
  }
  if (choice.lookedAt.empty()) return choice;

  for (const std::string& folder : choice.lookedAt) {
    if (files.isDirectory(Locations::iTunesFolder(folder))) {
      choice.folder = folder;
      choice.hasITunes = true;
      choice.hasLibraries = files.isDirectory(Locations::librariesRoot(folder));
      return choice;
    }
  }
  for (const std::string& folder : choice.lookedAt) {
    if (files.isDirectory(Locations::librariesRoot(folder))) {
      choice.folder = folder;
      choice.hasLibraries = true;
      return choice;
    }
  }
  choice.folder = choice.lookedAt.front();
  return choice;
}
