/*
 * Keeps desktop shortcuts that make a library active in step with the list kept by ShortcutRecord
 * under the music folder. make lists a shortcut before creating it, and puts the list back as it
 * was when the system refuses. followRename and removeFor read the list, act on an entry's file
 * only when isShortcutOf accepts it (or, in a rename, when the file is missing), and write the
 * list once at the end. Paths and library names are compared ignoring case. sweep clears leftover
 * temporaries, and followingShortcuts wraps followRename as the callback a library switch runs.
 */
#include "LibraryShortcuts.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "FolderNames.h"
#include "LibraryNames.h"
#include "Locations.h"
#include "Quoted.h"
#include "ShortcutRecord.h"

namespace {

// Paths as Windows compares them, where a desktop ignores case: a shortcut made again under a
// title that differs only in case is the same file there.
bool samePath(const std::string& a, const std::string& b) {
  return LibraryNames::sameLibraryName(a, b);
}

// True when any entry names the path, ignoring case; an empty list gives false.
bool listed(const std::vector<ShortcutRecord::Entry>& entries, const std::string& path) {
  for (const ShortcutRecord::Entry& e : entries)
    if (samePath(e.path, path)) return true;
  return false;
}

}  // namespace

LibraryShortcuts::LibraryShortcuts(fs::FileSystem& files, DesktopShortcuts& desktop,
                                   std::string musicFolder, CommandLine::Style style)
    : files_(files), desktop_(desktop), musicFolder_(std::move(musicFolder)), style_(style) {}

// For example, the library "Jazz" gives "iTunes (Jazz)"; the desktop's fileName turns this title
// into the file's name.
std::string LibraryShortcuts::title(const std::string& library) {
  return "iTunes (" + library + ")";
}

std::string LibraryShortcuts::pathFor(const std::string& library) {
  // An empty desktop folder gives an empty path, which make refuses with its own message.
  const std::string folder = desktop_.folder();
  return folder.empty() ? std::string()
                        : Locations::inFolder(folder, desktop_.fileName(title(library)));
}

DesktopShortcuts::Shortcut LibraryShortcuts::shortcutFor(const std::string& library) const {
  return {title(library),
          "Makes " + quoted(library) + " the active library in Molvane and starts iTunes.",
          CommandLine::activateArguments(library, true, style_)};
}

// Keeps the folder of the existing shortcut and changes only the file name.
std::string LibraryShortcuts::renamedPath(const std::string& path, const std::string& library) {
  return Locations::inFolder(Locations::folderOf(path), desktop_.fileName(title(library)));
}

std::string LibraryShortcuts::recordNotWritten(const fs::Result& r) {
  return "Could not write " + quoted(ShortcutRecord::kFileName) + " in " +
         quoted(files_.shownPath(Locations::librariesRoot(musicFolder_))) + ": " + r.reason;
}

std::string LibraryShortcuts::make(const std::string& library) {
  const std::string path = pathFor(library);
  if (path.empty()) throw std::runtime_error("Molvane cannot tell where your desktop is.");
  const std::string folder = Locations::folderOf(path);
  if (!files_.isDirectory(folder))
    throw std::runtime_error("Your desktop folder " + quoted(files_.shownPath(folder)) +
                             " does not exist.");
  ShortcutRecord record(files_, musicFolder_);
  // An unreadable list stops the make before anything is written.
  ShortcutRecord::Reading reading = record.read();
  if (!reading.ok())
    throw std::runtime_error(reading.problem + ", so Molvane makes no more shortcuts.");
  std::vector<ShortcutRecord::Entry> entries = reading.entries;
  // A listed path is one Molvane made, so it may be made again over the file that is there.
  // hadRecord is read before the list is written, so a failure can delete a list that did not
  // exist before.
  const bool ours = listed(entries, path);
  const bool hadRecord = files_.exists(ShortcutRecord::path(musicFolder_));
  // An unlisted file already at the path is refused, so nothing outside the list is overwritten.
  if (!ours && files_.exists(path))
    throw std::runtime_error("There is already a file " + quoted(desktop_.fileName(title(library))) +
                             " on your desktop that Molvane did not make. Move or rename it, "
                             "then try again.");
  // Listed before it is made: a shortcut cut short by a crash is one the list knows, and
  // renaming or removing its library follows it.
  if (!ours) {
    entries.push_back({library, path});
    if (fs::Result r = record.write(entries); !r)
      throw std::runtime_error(recordNotWritten(r) + ". No shortcut was made.");
  }
  if (fs::Result r = desktop_.make(path, shortcutFor(library)); !r) {
    // The list as it was: none at all where there was none.
    if (!ours) {
      if (hadRecord) record.write(reading.entries);
      else files_.removeFile(ShortcutRecord::path(musicFolder_));
    }
    throw std::runtime_error("The shortcut " + quoted(title(library)) +
                             " could not be made on your desktop: " + r.reason + ".");
  }
  return path;
}

bool LibraryShortcuts::onDesktop(const std::string& path) {
  const std::string desktop = desktop_.folder();
  // A path with no backslash has no folder part, so it never counts as being on the desktop.
  return !desktop.empty() && path.find('\\') != std::string::npos &&
         FolderNames::sameFolder(files_, Locations::folderOf(path), desktop);
}

bool LibraryShortcuts::isShortcutOf(const std::string& path, const std::string& library) {
  // onDesktop has already made sure there is a backslash, so the text after the last one is the
  // file name. The arguments must match those shortcutFor builds now, for the same library and
  // command-line style.
  if (!onDesktop(path) ||
      !samePath(path.substr(path.rfind('\\') + 1), desktop_.fileName(title(library))) ||
      files_.kindOf(path) != fs::EntryKind::File)
    return false;
  return desktop_.argumentsOf(path) == shortcutFor(library).arguments;
}

std::string LibraryShortcuts::renameRefusal(const std::string& from, const std::string& to) {
  const ShortcutRecord::Reading reading = ShortcutRecord(files_, musicFolder_).read();
  for (const ShortcutRecord::Entry& e : reading.entries) {
    if (!LibraryNames::sameLibraryName(e.library, from)) continue;
    const std::string renamed = renamedPath(e.path, to);
    // A renamed path that the list already names is not refused. For example, renaming "Jazz" to
    // "jazz" gives the same file ignoring case, which is listed.
    if (files_.exists(renamed) && !listed(reading.entries, renamed))
      return "The library's desktop shortcut would be renamed to " +
             quoted(desktop_.fileName(title(to))) +
             ", but a file of that name that Molvane did not make is already there. Move or "
             "rename it, then try again.";
  }
  return {};
}

std::string LibraryShortcuts::followRename(const std::string& from, const std::string& to) {
  ShortcutRecord record(files_, musicFolder_);
  ShortcutRecord::Reading reading = record.read();
  // An unreadable list is returned as the problem, and no shortcut is touched.
  if (!reading.ok()) return reading.problem;
  std::vector<ShortcutRecord::Entry> entries = reading.entries;
  bool changed = false;
  std::string problem;
  for (ShortcutRecord::Entry& e : entries) {
    if (!LibraryNames::sameLibraryName(e.library, from)) continue;
    // The old one goes first: where the desktop ignores case, the new one may be the same file.
    // Cut short here, the list still names the old one, and running again makes the new one
    // (the file there may be the new one already, where case is ignored).
    const std::string renamed = renamedPath(e.path, to);
    // Not Molvane's shortcut, or not on the desktop: left as it is, and dropped from the list.
    if (!onDesktop(e.path) || (files_.kindOf(e.path) != fs::EntryKind::Missing &&
                               !isShortcutOf(e.path, from) && !isShortcutOf(e.path, to))) {
      // An empty library name marks the entry, which the erase below drops before the list is
      // written.
      e.library.clear();
      changed = true;
      continue;
    }
    // A missing old file means an earlier run already removed it, so only the new shortcut is
    // made.
    if (files_.kindOf(e.path) != fs::EntryKind::Missing) {
      if (fs::Result r = files_.removeFile(e.path); !r) {
        problem = "The shortcut " + quoted(files_.shownPath(e.path)) +
                  " could not be removed: " + r.reason;
        // The entry still names the old file, so running the rename again retries it. Only the
        // last problem found is returned.
        continue;
      }
    }
    // The entry names the new shortcut even when making it fails below, so the list never points
    // at the removed file.
    e.library = to;
    e.path = renamed;
    changed = true;
    if (fs::Result r = desktop_.make(renamed, shortcutFor(to)); !r)
      problem = "The shortcut " + quoted(title(to)) + " could not be made on your desktop: " +
                r.reason;
  }
  // The list is written only when an entry moved or was dropped.
  if (changed) {
    std::erase_if(entries, [](const ShortcutRecord::Entry& e) { return e.library.empty(); });
    if (fs::Result r = record.write(entries); !r)
      problem = recordNotWritten(r);
  }
  return problem;
}

std::string LibraryShortcuts::removeFor(const std::string& library) {
  ShortcutRecord record(files_, musicFolder_);
  ShortcutRecord::Reading reading = record.read();
  if (!reading.ok()) return reading.problem;
  std::vector<ShortcutRecord::Entry> kept;
  std::string problem;
  for (const ShortcutRecord::Entry& e : reading.entries) {
    // Entries of other libraries are kept exactly as they were.
    if (!LibraryNames::sameLibraryName(e.library, library)) {
      kept.push_back(e);
      continue;
    }
    // What is not Molvane's shortcut of the library stays, and the list forgets it.
    if (isShortcutOf(e.path, e.library)) {
      if (fs::Result r = files_.removeFile(e.path); !r) {
        problem = "The shortcut " + quoted(files_.shownPath(e.path)) +
                  " could not be removed: " + r.reason;
        kept.push_back(e);
      }
    }
  }
  // When no entry was dropped, the list is left unwritten.
  if (kept.size() == reading.entries.size()) return problem;
  if (fs::Result r = record.write(kept); !r)
    problem = recordNotWritten(r);
  return problem;
}

void LibraryShortcuts::sweep() {
  std::vector<std::string> folders;
  // The desktop comes first, and each listed shortcut's folder is added once, compared as exact
  // strings.
  if (const std::string desktop = desktop_.folder(); !desktop.empty()) folders.push_back(desktop);
  for (const ShortcutRecord::Entry& e : ShortcutRecord(files_, musicFolder_).read().entries)
    if (std::find(folders.begin(), folders.end(), Locations::folderOf(e.path)) == folders.end())
      folders.push_back(Locations::folderOf(e.path));
  const std::string temporaries = std::string(fs::kTemporaryPrefix) + "*";
  for (const std::string& folder : folders)
    for (const fs::DirEntry& e : files_.findEntries(Locations::searchPath(folder, temporaries)))
      if (!e.isDirectory && e.name.rfind(fs::kTemporaryPrefix, 0) == 0)
        files_.removeFile(Locations::inFolder(folder, e.name));
}

FollowRename followingShortcuts(fs::FileSystem& files, DesktopShortcuts* desktop,
                                const std::string& musicFolder, CommandLine::Style style) {
  // With no desktop there is no callback, and renames follow nothing.
  if (!desktop) return {};
  // files is captured by reference, so it must outlive the callback. Each call builds a fresh
  // LibraryShortcuts from the captured values.
  return [&files, desktop, musicFolder, style](const std::string& from, const std::string& to) {
    return LibraryShortcuts(files, *desktop, musicFolder, style).followRename(from, to);
  };
}
