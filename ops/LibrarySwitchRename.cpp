// Renaming a library: the folder and, for the active library, "Library Name", all or nothing
// through the switch's journal.
#include "LibrarySwitch.h"

#include "LibraryNames.h"
#include "Locations.h"
#include "Quoted.h"

std::string LibrarySwitch::renameLibrary(const std::string& musicFolder, const std::string& from,
                                  const std::string& to, bool active) {
  refuseWhileUnfinished(musicFolder, "renaming a library");
  const std::string journalFile = journalPath(musicFolder);
  SwitchJournal journal;
  journal.musicFolder = musicFolder;
  journal.renameFrom = from;
  journal.renameTo = to;
  // A system that ignores case may keep the old case when asked for a new one (Wine does): a
  // change of case goes by a name of the program's own.
  if (LibraryNames::sameLibraryName(from, to))
    journal.renameVia = SwitchJournal::renameStepName(SwitchJournal::newToken());
  if (active) journal.library = to;
  const std::string root = Locations::librariesRoot(musicFolder);
  if (fs::Result r = files_.writeFile(journalFile, journal.encode()); !r) {
    const std::string message = "Could not write " + quoted(SwitchJournal::kFileName) + " in " +
                                quoted(files_.shownPath(root)) + ": " + r.reason;
    // A journal that was written all the same would finish the rename at the next start.
    if (files_.exists(journalFile) && !abandonRename(journal))
      throw SwitchFailure(message + kNotUndone);
    throw SwitchFailure(message + kNothingChanged);
  }
  std::string folder = Locations::libraryFolder(musicFolder, from);
  if (fs::Result r = moveFolder(musicFolder, from, to, journal.renameVia, folder); !r) {
    const std::string message =
        "Could not rename the folder " +
        quoted(files_.shownPath(Locations::libraryFolder(musicFolder, from))) + " to " +
        quoted(to) + ": " + r.reason;
    if (!abandonRename(journal)) throw SwitchFailure(message + kNotUndone);
    throw SwitchFailure(message + kNothingChanged);
  }
  if (active) {
    try {
      storeName_(to);
    } catch (const std::exception& e) {
      if (!abandonRename(journal)) throw SwitchFailure(std::string(e.what()) + kNotUndone);
      throw;
    }
  }
  // Renamed. What follows the library does so while the journal stands, so that a crash has
  // the next start follow it to the end.
  const std::string notFollowed = follow_ ? follow_(from, to) : std::string();
  // A journal that stays is finished again, harmlessly, at the next start.
  files_.removeFile(journalFile);
  return notFollowed;
}

bool LibrarySwitch::abandonRename(const SwitchJournal& journal) {
  const std::string journalFile = journalPath(journal.musicFolder);
  SwitchJournal undo = journal;
  undo.undo = true;
  // Said first, so that a crash from here on is undone rather than finished.
  if (!files_.writeFile(journalFile, undo.encode())) return false;
  std::string folder;
  if (!moveFolder(journal.musicFolder, journal.renameTo, journal.renameFrom, journal.renameVia,
                  folder))
    return false;
  files_.removeFile(journalFile);
  return true;
}

void LibrarySwitch::recoverRename(const SwitchJournal& journal) {
  const std::string& have = journal.undo ? journal.renameTo : journal.renameFrom;
  const std::string& want = journal.undo ? journal.renameFrom : journal.renameTo;
  std::string folder;
  if (fs::Result r = moveFolder(journal.musicFolder, have, want, journal.renameVia, folder); !r)
    throw SwitchFailure("An interrupted rename of the library " + quoted(journal.renameFrom) +
                        " could not be finished: the folder " + quoted(files_.shownPath(folder)) +
                        " could not be renamed to " + quoted(want) + ": " + r.reason +
                        ". Molvane tries again when it next starts");
  if (!journal.library.empty()) storeName_(want);
  // What could not follow now says so when used; the journal is not kept for it.
  if (!journal.undo && follow_) follow_(journal.renameFrom, journal.renameTo);
}

bool LibrarySwitch::holdsFolderNamed(const std::string& musicFolder, const std::string& name) {
  for (const fs::DirEntry& e :
       files_.findEntries(Locations::searchPath(Locations::librariesRoot(musicFolder))))
    if (e.isDirectory && e.name == name) return true;
  return false;
}

fs::Result LibrarySwitch::moveFolder(const std::string& musicFolder, const std::string& have,
                                     const std::string& want, const std::string& via,
                                     std::string& folder) {
  // Works from what is on disk, names compared exactly, so it can run again after a crash.
  auto path = [&](const std::string& name) { return Locations::libraryFolder(musicFolder, name); };
  if (holdsFolderNamed(musicFolder, have) && !holdsFolderNamed(musicFolder, want)) {
    folder = path(have);
    if (via.empty()) return files_.renameFolder(folder, path(want));
    if (fs::Result r = files_.renameFolder(folder, path(via)); !r) return r;
  }
  if (!via.empty() && holdsFolderNamed(musicFolder, via)) {
    folder = path(via);
    return files_.renameFolder(folder, path(want));
  }
  return fs::Result::success();
}
