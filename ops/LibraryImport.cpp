/*
 * Checks a folder that was chosen or dropped for bringing in a library, and works out what that
 * folder offers. refusal rules out non-folders, the iTunes folder and what is in it, anything in
 * the libraries root, folders without LibraryFiles[0] and damaged headers. newerITunesNote
 * compares the header's version with the installed one. proposedName and databaseFiles give the
 * name and files that adding needs, and dropped turns a drop into the one folder refusal then
 * checks.
 */
#include "LibraryImport.h"

#include "FolderNames.h"
#include "ITunesVersion.h"
#include "LibraryFiles.h"
#include "LibraryHeader.h"
#include "LibraryNames.h"
#include "Locations.h"
#include "Quoted.h"
#include "controls/TRadioGroup.h"

namespace {

// The last part of a path: a folder's own name.
std::string lastPart(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
  const std::size_t cut = trimmed.find_last_of("\\/");
  return cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
}

}  // namespace

LibraryImport::LibraryImport(fs::FileSystem& files, const Globals& globals, MainView view)
    : files_(files), g_(globals), v_(view) {}

std::string LibraryImport::refusal(const std::string& folder) {
  const std::string shown = quoted(files_.shownPath(folder));
  if (!files_.isDirectory(folder))
    return shown + " is not a folder. Choose the folder that holds the library's " +
           quoted(LibraryFiles[0]) + ".";
  // However the folder was reached: through a link or junction, by a short name, in another
  // case where the file system ignores case.
  const std::string iTunes = Locations::iTunesFolder(g_.MusicFolder);
  // The iTunes folder is checked before the libraries root, so a folder in it is never reported as
  // a library.
  if (FolderNames::sameFolder(files_, folder, iTunes))
    return shown + " is the iTunes folder that Molvane switches: its library is already here, "
                   "as the active library's.";
  if (FolderNames::atOrBelow(files_, folder, iTunes))
    return shown + " is in the iTunes folder " + quoted(files_.shownPath(iTunes)) +
           " that Molvane switches: its library is already here, as the active library's.";
  const std::string root = Locations::librariesRoot(g_.MusicFolder);
  // A folder directly in the libraries root is matched against the slots' names so the message can
  // name the library; deeper folders, or ones that no slot names, get the general message.
  if (FolderNames::atOrBelow(files_, folder, root)) {
    const std::string name = lastPart(folder);
    if (FolderNames::sameFolder(files_, Locations::folderOf(folder), root))
      for (int slot = 0; slot < g_.LibCount; ++slot)
        if (LibraryNames::sameLibraryName(v_.LibGroup.Item(slot), name))
          return shown + " is the folder of the library " + quoted(v_.LibGroup.Item(slot)) +
                 ", which is already here.";
    return shown + " is in Molvane's own folder " + quoted(files_.shownPath(root)) +
           ", whose libraries are already here.";
  }
  // Only a regular file named LibraryFiles[0] counts.
  if (files_.kindOf(Locations::inFolder(folder, LibraryFiles[0])) != fs::EntryKind::File)
    return shown + " holds no iTunes library: there is no " + quoted(LibraryFiles[0]) + " in it.";
  // A header marked unreadable is let through; only one that is neither whole nor unreadable is
  // refused, with header.damage in the message.
  if (const LibraryHeader header =
          LibraryHeader::read(files_, Locations::inFolder(folder, LibraryFiles[0]));
      !header.whole && !header.unreadable)
    return "The library file in " + shown + " is damaged: " + header.damage +
           ". iTunes could not open it, so Molvane does not bring it in.";
  return {};
}

std::string LibraryImport::newerITunesNote(const std::string& folder,
                                           const std::string& installedVersion) {
  // With no installed version the file is not even read.
  if (installedVersion.empty()) return {};
  const LibraryHeader header =
      LibraryHeader::read(files_, Locations::inFolder(folder, LibraryFiles[0]));
  // Only a whole header's version is compared.
  if (!header.whole || !isNewerITunes(header.version, installedVersion)) return {};
  return "The library in " + quoted(files_.shownPath(folder)) + " was last saved by iTunes " +
         header.version + ", newer than the iTunes on this computer (" + installedVersion +
         "), which may refuse to open it.";
}

std::string LibraryImport::proposedName(const std::string& folder) {
  const std::string name = lastPart(folder);
  // A folder name that the rules reject proposes nothing, not an altered name.
  return LibraryNames::newLibraryNameProblem(name).empty() ? name : std::string();
}

std::vector<std::string> LibraryImport::databaseFiles(const std::string& folder) {
  std::vector<std::string> names;
  // Only regular files count, in LibraryFiles' order.
  for (const char* file : LibraryFiles)
    if (files_.kindOf(Locations::inFolder(folder, file)) == fs::EntryKind::File)
      names.push_back(file);
  return names;
}

LibraryImport::Dropped LibraryImport::dropped(const std::vector<std::string>& paths) {
  // No paths and several paths are refused alike.
  if (paths.size() != 1)
    return {{}, "Drop one library's folder at a time, or its " + quoted(LibraryFiles[0]) + "."};
  const std::string& path = paths.front();
  // The library's own file stands for its folder. Its name is compared as Windows compares
  // names, since the file system the drop came from may not tell case.
  if (files_.kindOf(path) == fs::EntryKind::File &&
      LibraryNames::sameLibraryName(lastPart(path), LibraryFiles[0]))
    return {Locations::folderOf(path), {}};
  // Anything else, even some other file, is passed on as it is, and refusal then rejects what is
  // not a folder.
  return {path, {}};
}
