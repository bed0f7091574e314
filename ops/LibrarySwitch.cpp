#include "LibrarySwitch.h"

#include <algorithm>
#include <set>
#include <utility>

#include "LibraryFiles.h"
#include "Locations.h"
#include "Quoted.h"
#include "ReplacedFiles.h"

using Locations::inFolder;

namespace {

std::string replaceFailure(fs::FileSystem& files, const SwitchJournal::Entry& e,
                           const fs::Result& r) {
  return "Could not replace " + quoted(e.name) + " in " + quoted(files.shownPath(e.folder)) +
         ": " + r.reason;
}

}  // namespace

LibrarySwitch::LibrarySwitch(fs::FileSystem& files, StoreLibraryName storeName,
                             FollowRename follow)
    : files_(files), storeName_(std::move(storeName)), follow_(std::move(follow)) {}

std::string LibrarySwitch::journalPath(const std::string& musicFolder) {
  return SwitchJournal::path(musicFolder);
}

std::string LibrarySwitch::unfinishedSwitch(fs::FileSystem& files, const std::string& musicFolder,
                                            const std::string& doing) {
  // A journal left in this session means an earlier switch could neither finish nor be undone.
  if (files.kindOf(journalPath(musicFolder)) == fs::EntryKind::Missing) return {};
  return "An earlier switch of libraries was not finished. Restart Molvane to finish it before " +
         doing;
}

void LibrarySwitch::refuseWhileUnfinished(const std::string& musicFolder,
                                          const std::string& doing) {
  if (std::string why = unfinishedSwitch(files_, musicFolder, doing); !why.empty())
    throw SwitchFailure(why);
}

std::vector<LibrarySwitch::Copy> LibrarySwitch::plan(const SwitchRequest& request) {
  const std::string iTunes = Locations::iTunesFolder(request.musicFolder);
  const std::string previous =
      Locations::libraryFolder(request.musicFolder, request.previousLibrary);
  const std::string selected =
      Locations::libraryFolder(request.musicFolder, request.selectedLibrary);

  // The database files take part in every switch, whatever the list shows: they are what
  // iTunes opens as one library, so they never go one without the others.
  std::vector<std::string> names(LibraryFiles.begin(), LibraryFiles.end());
  std::set<std::string> seen(names.begin(), names.end());
  for (const std::string& name : request.ticked)
    if (seen.insert(name).second) names.push_back(name);

  auto isFile = [this](const std::string& path) {
    return files_.kindOf(path) == fs::EntryKind::File;
  };
  std::vector<Copy> copies;
  std::set<std::string> savedBack;
  if (request.saveBack) {
    for (const std::string& name : names) {
      if (!isFile(inFolder(iTunes, name))) continue;
      copies.push_back({inFolder(iTunes, name), previous, name});
      savedBack.insert(name);
    }
  }
  const bool sameLibrary = previous == selected;
  std::set<std::string> loaded;
  std::vector<Copy> loads;
  for (const std::string& name : names) {
    // With the same library on both sides the load pass would copy back what the save-back
    // pass has just written there: the iTunes folder's file stays as it is.
    if (request.saveBack && sameLibrary && savedBack.count(name)) continue;
    if (!isFile(inFolder(selected, name))) continue;
    loads.push_back({inFolder(selected, name), iTunes, name});
    loaded.insert(name);
  }
  // A database file the selected library lacks would stay beside its own and make one library
  // of two: it leaves the iTunes folder into the switch's set (saved back first, above, when
  // asked). What the save-back has just given the library that is active again stays where
  // iTunes finds it. A library without a folder is none: nothing leaves for it.
  if (files_.isDirectory(selected)) {
    for (const char* file : LibraryFiles) {
      const std::string name = file;
      if (loaded.count(name) || (request.saveBack && sameLibrary && savedBack.count(name)))
        continue;
      if (isFile(inFolder(iTunes, name))) copies.push_back({{}, iTunes, name, true});
    }
  }
  copies.insert(copies.end(), loads.begin(), loads.end());
  return copies;
}

LibrarySwitch::Outcome LibrarySwitch::run(const SwitchRequest& request,
                                          const SwitchProgress& progress) {
  Plan plan;
  plan.musicFolder = request.musicFolder;
  plan.library = request.selectedLibrary;
  plan.activeBefore = request.activeBefore;
  plan.copies = this->plan(request);
  plan.when = request.when;
  return run(plan, progress);
}

SwitchJournal LibrarySwitch::journalFor(const Plan& plan) {
  SwitchJournal journal;
  journal.musicFolder = plan.musicFolder;
  journal.library = plan.library;
  journal.previous = plan.activeBefore;
  const std::string token = SwitchJournal::newToken();
  for (const Copy& copy : plan.copies) {
    Entry e;
    e.folder = copy.folder;
    e.name = copy.name;
    if (copy.setAside) {
      e.kind = Entry::Kind::IntoSet;
    } else {
      e.source = copy.source;
      e.temporary = SwitchJournal::temporaryName(token, journal.entries.size());
      e.backup = SwitchJournal::backupName(token, journal.entries.size());
      e.size = files_.fileSize(copy.source);
    }
    journal.entries.push_back(std::move(e));
  }
  for (const Copy& copy : plan.asides) {
    // Only a file moves aside; one that is gone, or a folder, stays out of it.
    if (files_.kindOf(inFolder(copy.folder, copy.name)) != fs::EntryKind::File) continue;
    Entry e;
    e.kind = Entry::Kind::Aside;
    e.folder = copy.folder;
    e.name = copy.name;
    e.backup = SwitchJournal::backupName(token, journal.entries.size());
    e.hadTarget = true;
    journal.entries.push_back(std::move(e));
  }
  return journal;
}

LibrarySwitch::Outcome LibrarySwitch::run(const Plan& plan, const SwitchProgress& progress) {
  const std::string journalFile = journalPath(plan.musicFolder);
  refuseWhileUnfinished(plan.musicFolder);

  SwitchJournal journal = journalFor(plan);
  if (journal.entries.empty()) {
    storeName_(journal.library);
    return Outcome::Done;
  }

  std::size_t made = 0;
  std::string message;
  bool cancelled = false;
  if (!stage(journal.entries, made, progress, message, cancelled)) {
    abandon(journal, false, made);
    if (cancelled) return Outcome::Cancelled;
    throw SwitchFailure(message + kNothingChanged);
  }
  // A file to set aside that has gone since the plan leaves nothing to move.
  std::erase_if(journal.entries, [](const Entry& e) { return e.intoSet() && !e.hadTarget; });
  // The journal names the temporaries; a power cut must not take away one that it names.
  for (const std::string& folder : journal.folders()) {
    if (fs::Result r = files_.flushFolder(folder); !r) {
      abandon(journal, false, made);
      if (r.error == fs::Error::Cancelled) return Outcome::Cancelled;
      throw SwitchFailure("Could not write the copies in " + quoted(files_.shownPath(folder)) +
                          " to the disk: " + r.reason + kNothingChanged);
    }
  }
  // A file that did not exist before the switch leaves nothing to keep.
  if (std::any_of(journal.entries.begin(), journal.entries.end(),
                  [](const Entry& e) { return e.hadTarget; }))
    journal.replacedSet = ReplacedFiles(files_, plan.musicFolder).newSetName(plan.when);

  bool replaced = false;
  cancelled_ = false;
  if (fs::Result r = files_.writeFile(journalFile, journal.encode()); !r) {
    cancelled_ = r.error == fs::Error::Cancelled;
    message = "Could not write " + quoted(SwitchJournal::kFileName) + " in " +
              quoted(files_.shownPath(Locations::librariesRoot(plan.musicFolder))) + ": " +
              r.reason;
  } else {
    replaced = replaceAll(journal, message);
  }
  if (!replaced) {
    if (!abandon(journal, true, made)) throw SwitchFailure(message + kNotUndone);
    if (cancelled_) return Outcome::Cancelled;
    throw SwitchFailure(message + kNothingChanged);
  }

  try {
    storeName_(journal.library);
  } catch (const SwitchFailure& e) {
    if (!abandon(journal, true, made)) throw SwitchFailure(std::string(e.what()) + kNotUndone);
    throw SwitchFailure(std::string(e.what()) + kNothingChanged);
  } catch (const std::exception& e) {
    if (!abandon(journal, true, made)) throw SwitchFailure(std::string(e.what()) + kNotUndone);
    throw;
  }

  // The switch has happened. What is left is tidying, which the journal lets the next start
  // finish if it is cut short.
  keepReplaced(journal);
  files_.removeFile(journalFile);
  return Outcome::Done;
}

bool LibrarySwitch::stage(std::vector<Entry>& entries, std::size_t& made,
                          const SwitchProgress& progress, std::string& message, bool& cancelled) {
  std::uint64_t total = 0;
  for (const Entry& e : entries) total += e.size;
  std::uint64_t done = 0;
  // The progress begins before the first copy is tried, so that a wait for a file that another
  // program has open shows in the switch's own window.
  const auto firstCopy = std::find_if(entries.begin(), entries.end(),
                                      [](const Entry& e) { return !e.intoSet() && !e.asideOnly(); });
  if (progress && firstCopy != entries.end() && !progress(0, total, firstCopy->name)) {
    cancelled = true;
    return false;
  }
  for (Entry& e : entries) {
    if (e.asideOnly()) {
      ++made;
      continue;
    }
    const fs::EntryKind kind = files_.kindOf(inFolder(e.folder, e.name));
    // Nothing is staged for a file that only moves; the move itself comes with the renames.
    if (e.intoSet()) {
      e.hadTarget = kind == fs::EntryKind::File;
      ++made;
      continue;
    }
    if (kind == fs::EntryKind::Directory) {
      message = "Could not copy " + quoted(e.name) + " to " + quoted(files_.shownPath(e.folder)) +
                ": a folder of that name is in the way";
      return false;
    }
    e.hadTarget = kind == fs::EntryKind::File;
    // The renames below would replace a read-only file, which a copy never does.
    if (e.hadTarget) {
      if (fs::Result r = files_.canReplace(inFolder(e.folder, e.name)); !r) {
        message = "Could not copy " + quoted(e.name) + " to " +
                  quoted(files_.shownPath(e.folder)) + ": " + r.reason;
        return false;
      }
    }
    ++made;  // counted before the copy: a failed copy may still have left its file
    fs::CopyProgress perFile;
    if (progress)
      perFile = [&](std::uint64_t bytes) {
        return progress(done + bytes, std::max(total, done + bytes), e.name);
      };
    if (fs::Result r = files_.copyToNew(e.source, inFolder(e.folder, e.temporary), perFile); !r) {
      cancelled = r.error == fs::Error::Cancelled;
      message = "Could not copy " + quoted(e.name) + " from " +
                quoted(files_.shownPath(Locations::folderOf(e.source))) + " to " +
                quoted(files_.shownPath(e.folder)) + ": " + r.reason;
      return false;
    }
    done += e.size;
  }
  return true;
}

bool LibrarySwitch::replaceAll(const SwitchJournal& journal, std::string& message) {
  const std::vector<std::string> folders = journal.folders();
  ReplacedFiles replacedFiles(files_, journal.musicFolder);
  auto flushAll = [&]() {
    for (const std::string& folder : folders) {
      if (fs::Result r = files_.flushFolder(folder); !r) {
        cancelled_ = r.error == fs::Error::Cancelled;
        message = "Could not write the changes in " + quoted(files_.shownPath(folder)) +
                  " to the disk: " + r.reason;
        return false;
      }
    }
    return true;
  };
  // The old content is moved aside rather than overwritten, so the switch can be undone until
  // "Library Name" names the new library. Every file is moved aside, and that made durable,
  // before any new content takes its place: a file system may otherwise keep the second rename
  // of a file and lose the first, and the old content with it. The journal already on disk
  // finishes whatever renames a crash loses, so each folder is flushed once per round, not once
  // per rename.
  // A file set aside goes into the set at once rather than beside the target: it is never
  // deleted, and the set is where the user is told to look for it.
  for (const Entry& e : journal.entries) {
    if (!e.hadTarget) continue;
    const std::string target = inFolder(e.folder, e.name);
    if (e.intoSet()) {
      if (fs::Result r = replacedFiles.keep(journal.replacedSet, e.folder, target, e.name); !r) {
        cancelled_ = r.error == fs::Error::Cancelled;
        message = "Could not move " + quoted(e.name) + " out of " +
                  quoted(files_.shownPath(e.folder)) + ": " + r.reason;
        return false;
      }
      continue;
    }
    if (fs::Result r = files_.renameReplaceUnflushed(target, inFolder(e.folder, e.backup)); !r) {
      cancelled_ = r.error == fs::Error::Cancelled;
      message = replaceFailure(files_, e, r);
      return false;
    }
  }
  if (!flushSetAside(journal, message) || !flushAll()) return false;
  for (const Entry& e : journal.entries) {
    if (e.intoSet() || e.asideOnly()) continue;  // moved aside only
    if (fs::Result r = files_.renameReplaceUnflushed(inFolder(e.folder, e.temporary),
                                                     inFolder(e.folder, e.name));
        !r) {
      cancelled_ = r.error == fs::Error::Cancelled;
      message = replaceFailure(files_, e, r);
      return false;
    }
  }
  // Every rename is durable before "Library Name" can name the new library.
  return flushAll();
}

bool LibrarySwitch::flushSetAside(const SwitchJournal& journal, std::string& message) {
  if (!journal.anyIntoSet()) return true;
  const ReplacedFiles replacedFiles(files_, journal.musicFolder);
  const std::string iTunes = Locations::iTunesFolder(journal.musicFolder);
  const std::string set =
      inFolder(Locations::replacedFolder(journal.musicFolder), journal.replacedSet);
  // Where the files went before where they left, so that a power cut never loses both entries;
  // the folders on the way were made durable as they were made.
  for (const std::string& folder : {inFolder(set, replacedFiles.originOf(iTunes)), iTunes}) {
    if (fs::Result r = files_.flushFolder(folder); !r) {
      cancelled_ = r.error == fs::Error::Cancelled;
      message = "Could not write the changes in " + quoted(files_.shownPath(folder)) +
                " to the disk: " + r.reason;
      return false;
    }
  }
  return true;
}

void LibrarySwitch::keepReplaced(const SwitchJournal& journal) {
  ReplacedFiles replaced(files_, journal.musicFolder);
  for (const Entry& e : journal.entries) {
    if (e.intoSet()) continue;  // in the set already
    const std::string backup = inFolder(e.folder, e.backup);
    if (!files_.exists(backup)) continue;
    // What cannot be kept is deleted: the switch is made, and the backup would only be swept.
    if (!replaced.keep(journal.replacedSet, e.folder, backup, e.name)) files_.removeFile(backup);
  }
  // The set can be put back only when it is whole, and when the journal says which library
  // was active before.
  bool whole = !journal.previous.empty();
  ReplacedFiles::Record record{journal.previous, journal.library, {}};
  for (const Entry& e : journal.entries) {
    if (!whole) break;
    if (e.hadTarget) whole = replaced.holds(journal.replacedSet, e.folder, e.name);
    else record.added.emplace_back(replaced.originOf(e.folder), e.name);
  }
  replaced.complete(journal.replacedSet, whole ? &record : nullptr);
}

bool LibrarySwitch::abandon(const SwitchJournal& journal, bool journalAttempted,
                            std::size_t made) {
  const std::string journalFile = journalPath(journal.musicFolder);
  if (journalAttempted && files_.exists(journalFile)) {
    // Say first that the switch is being undone, so that a crash from here on is undone too
    // rather than finished.
    SwitchJournal undo = journal;
    undo.undo = true;
    if (!files_.writeFile(journalFile, undo.encode())) return false;
    if (!undoAll(journal)) return false;
    // Before the journal goes, so that a set left empty never outlives it.
    if (journal.anyIntoSet())
      ReplacedFiles(files_, journal.musicFolder).discardIfEmpty(journal.replacedSet);
    // Everything is back; a journal that stays is undone again, harmlessly, at the next start.
    files_.removeFile(journalFile);
    return true;
  }
  // Nothing was renamed: the temporaries are all there is to remove.
  for (std::size_t i = 0; i < made && i < journal.entries.size(); ++i) {
    const Entry& e = journal.entries[i];
    if (e.intoSet() || e.asideOnly()) continue;
    files_.removeFile(inFolder(e.folder, e.temporary));
  }
  return true;
}

// Works from what is on disk, not from how far the switch believed it got: an operation that
// reported a failure may still have taken place.
bool LibrarySwitch::undoAll(const SwitchJournal& journal) {
  const ReplacedFiles replacedFiles(files_, journal.musicFolder);
  for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
    const Entry& e = *it;
    const std::string target = inFolder(e.folder, e.name);
    if (e.intoSet()) {
      // A file in the target's place is not ours to move: the set goes on keeping the old one.
      const std::string kept = replacedFiles.keptPath(journal.replacedSet, e.folder, e.name);
      if (files_.kindOf(kept) == fs::EntryKind::File && !files_.exists(target) &&
          !files_.renameReplace(kept, target))
        return false;
      continue;
    }
    const std::string temporary = inFolder(e.folder, e.temporary);
    const std::string backup = inFolder(e.folder, e.backup);
    if (files_.exists(backup)) {
      if (!files_.renameReplace(backup, target)) return false;
    } else if (!e.hadTarget && !files_.exists(temporary) && files_.exists(target)) {
      if (!files_.removeFile(target)) return false;
    }
    if (!e.asideOnly() && files_.exists(temporary)) files_.removeFile(temporary);
  }
  // A file the switch brought in is gone for good before the journal that says so goes.
  for (const std::string& folder : journal.folders())
    if (!files_.flushFolder(folder)) return false;
  return true;
}

bool LibrarySwitch::finishAll(const SwitchJournal& journal) {
  ReplacedFiles replacedFiles(files_, journal.musicFolder);
  bool setAside = false;
  for (const Entry& e : journal.entries) {
    const std::string target = inFolder(e.folder, e.name);
    if (e.intoSet()) {
      // Once the set holds it the move is done: a file in the iTunes folder of that name is
      // iTunes' new one.
      if (files_.exists(replacedFiles.keptPath(journal.replacedSet, e.folder, e.name)) ||
          files_.kindOf(target) != fs::EntryKind::File)
        continue;
      if (!replacedFiles.keep(journal.replacedSet, e.folder, target, e.name)) return false;
      setAside = true;
      continue;
    }
    const std::string backup = inFolder(e.folder, e.backup);
    if (e.asideOnly()) {
      if (!files_.exists(backup) && files_.kindOf(target) == fs::EntryKind::File &&
          !files_.renameReplace(target, backup))
        return false;
      continue;
    }
    const std::string temporary = inFolder(e.folder, e.temporary);
    if (!files_.exists(temporary)) continue;
    // The old content is moved aside here too, so that it is kept like that of any switch.
    if (e.hadTarget && !files_.exists(backup) && files_.kindOf(target) == fs::EntryKind::File &&
        !files_.renameReplace(target, backup))
      return false;
    if (!files_.renameReplace(temporary, target)) return false;
  }
  std::string unused;
  return !setAside || flushSetAside(journal, unused);
}
