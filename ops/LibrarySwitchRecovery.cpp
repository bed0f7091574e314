// Start-up's part of the switch: a journal left by a switch or rename that was cut short is
// followed to its end (or undone, as it says), then the program's leftovers are removed.
#include "LibrarySwitch.h"

#include "LibraryNames.h"
#include "Locations.h"
#include "Quoted.h"
#include "ReplacedFiles.h"

using Locations::inFolder;

void LibrarySwitch::recover(const std::string& musicFolder) {
  const std::string journalFile = journalPath(musicFolder);
  if (files_.kindOf(journalFile) == fs::EntryKind::File) {
    const std::string failed = "An interrupted switch of libraries could not be finished: ";
    const std::string retry = ". Molvane tries again when it next starts";
    std::string text;
    if (fs::Result r = files_.readFile(journalFile, text); !r)
      throw SwitchFailure(failed + "could not read " + quoted(files_.shownPath(journalFile)) +
                          ": " + r.reason + retry);
    SwitchJournal journal;
    if (!SwitchJournal::decode(text, journal))
      throw SwitchFailure(failed + quoted(files_.shownPath(journalFile)) +
                          " is not a record that Molvane wrote; the folders were left as they "
                          "are");
    journal.musicFolder = musicFolder;
    // A journal sends renames and deletions where it says: it is followed only while every
    // entry stays in the folders a switch changes.
    const std::string stray = journal.strayEntry(
        journalFile, [this](const std::string& path) { return files_.shownPath(path); });
    if (!stray.empty())
      throw SwitchFailure(failed + stray +
                          ". No file was touched and the record was left where it is; remove it "
                          "once the libraries' files are as they should be");
    if (journal.isRename()) {
      recoverRename(journal);
    } else if (journal.undo) {
      if (!undoAll(journal))
        throw SwitchFailure(failed + "its files could not be put back" + retry);
      if (journal.anyIntoSet())
        ReplacedFiles(files_, musicFolder).discardIfEmpty(journal.replacedSet);
    } else {
      if (!finishAll(journal))
        throw SwitchFailure(failed + "the files of " + quoted(journal.library) +
                            " could not be put in place" + retry);
      try {
        storeName_(journal.library);
      } catch (const SwitchFailure& e) {
        // The journal stays, so the next start stores the name again.
        std::string why = e.what();
        if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z')
          why[0] = static_cast<char>(why[0] - 'A' + 'a');
        throw SwitchFailure(failed + why + retry);
      }
      keepReplaced(journal);
    }
    if (fs::Result r = files_.removeFile(journalFile); !r)
      throw SwitchFailure(failed + "could not remove " + quoted(files_.shownPath(journalFile)) +
                          ": " + r.reason + retry);
  }
  sweep(musicFolder);
}

void LibrarySwitch::sweep(const std::string& musicFolder) {
  const std::string root = Locations::librariesRoot(musicFolder);
  std::vector<std::string> folders = {Locations::iTunesFolder(musicFolder), root};
  for (const fs::DirEntry& e : files_.findEntries(Locations::searchPath(root)))
    if (e.isDirectory && LibraryNames::passesEntryFilter(e.name))
      folders.push_back(inFolder(root, e.name));
  // The kept sets: a record being written when the power went leaves its temporary there.
  const std::string sets = Locations::replacedFolder(musicFolder);
  std::vector<std::string> setFolders;
  for (const fs::DirEntry& e : files_.findEntries(Locations::searchPath(sets)))
    if (e.isDirectory && ReplacedFiles::isSetName(e.name)) setFolders.push_back(inFolder(sets, e.name));
  // Only the temporaries are asked for: a library folder can hold thousands of other files.
  const std::string temporaries = std::string(fs::kTemporaryPrefix) + "*";
  for (const std::string& folder : setFolders)
    for (const fs::DirEntry& e : files_.findEntries(Locations::searchPath(folder, temporaries)))
      if (!e.isDirectory && e.name.rfind(fs::kTemporaryPrefix, 0) == 0)
        files_.removeFile(inFolder(folder, e.name));
  for (const std::string& folder : folders) {
    for (const fs::DirEntry& e : files_.findEntries(Locations::searchPath(folder, temporaries))) {
      if (e.name.rfind(fs::kTemporaryPrefix, 0) != 0) continue;
      if (folder == root && e.name == SwitchJournal::kFileName) continue;
      if (!e.isDirectory) {
        files_.removeFile(inFolder(folder, e.name));
      } else if (folder == root) {
        // A library's folder that was being filled when the program stopped: the files it
        // holds are copies, and the library was never added.
        const std::string half = inFolder(root, e.name);
        for (const fs::DirEntry& f : files_.findEntries(Locations::searchPath(half)))
          if (!f.isDirectory) files_.removeFile(inFolder(half, f.name));
        files_.removeDirectory(half);
      }
    }
  }
}
