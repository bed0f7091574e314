/*
 * Picks the music folder from a list of candidate paths, and words the message shown when no
 * library is found there. chooseMusicFolder first reduces the candidates to distinct folders in
 * their given order, then ranks them in three passes. The resulting lookedAt list is what
 * noITunesLibraryText later names to the user.
 */
#include "MusicFolderChoice.h"

#include "FolderNames.h"
#include "LibraryFiles.h"
#include "Locations.h"
#include "Quoted.h"

namespace {

// Strips every trailing "\" or "/", so "C:\Music\" and "C:\Music" compare alike and later joins
// give a single separator.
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
    // Each new folder is compared with every kept one, so the first spelling of a folder is the
    // one kept and shown.
    for (const std::string& earlier : choice.lookedAt)
      if (FolderNames::sameFolder(files, earlier, folder)) seen = true;
    if (!seen) choice.lookedAt.push_back(folder);
  }
  // With no usable candidate, the folder stays empty and both flags stay false.
  if (choice.lookedAt.empty()) return choice;

  for (const std::string& folder : choice.lookedAt) {
    // A folder with an iTunes subfolder wins over an earlier one that only has the libraries root.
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

std::string noITunesLibraryText(fs::FileSystem& files, const std::vector<std::string>& lookedAt,
                                const std::string& musicFolder, bool iTunesFolderFound) {
  const auto path = [&files](const std::string& p) { return quoted(files.shownPath(p)); };
  std::string where;
  if (iTunesFolderFound) {
    where =
        "the folder " + path(Locations::iTunesFolder(musicFolder)) + " holds none of its files (";
    for (std::size_t i = 0; i < LibraryFiles.size(); ++i)
      where += (i ? ", " : "") + quoted(LibraryFiles[i]);
    where += "). Start iTunes once so that it makes its library there";
  } else if (lookedAt.size() > 1) {
    where = "there is no \"iTunes\" folder in " + path(lookedAt[0]);
    // Three folders A, B and C read: in "A", in "B" or in "C".
    for (std::size_t i = 1; i < lookedAt.size(); ++i)
      where += (i + 1 == lookedAt.size() ? " or in " : ", in ") + path(lookedAt[i]);
    where += ". Start iTunes once so that it makes its library in your Music folder";
  } else {
    where = "there is no \"iTunes\" folder in " + path(musicFolder) +
            ". Start iTunes once so that it makes its library there";
  }
  return "Molvane found no iTunes library: " + where + ", then start Molvane again.";
}
