#include "LibrarySwitch.h"

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "LibraryFiles.h"
#include "LibraryNames.h"
#include "Locations.h"
#include "ReplacedFiles.h"

namespace {

const char* const kJournalName = ".molvane-switch";
const char* const kJournalHeader = "Molvane switch journal 1";

const char* const kNothingChanged = ". Nothing was changed";
const char* const kNotUndone =
    ". The switch could not be undone either; restart Molvane to put the libraries in order";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A name from a journal as a message can show it: control characters, the zero byte among them,
// spelled out.
std::string shown(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      out += c;
      continue;
    }
    static const char* const digits = "0123456789ABCDEF";
    out += "<0x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
    out += '>';
  }
  return out + "\"";
}

std::string in(const std::string& folder, const std::string& name) {
  return Locations::inFolder(folder, name);
}

// Names the temporaries of one switch apart from those of any other.
std::string randomToken() {
  std::random_device device;
  const std::uint64_t value = (std::uint64_t{device()} << 32) ^ device();
  static const char* const digits = "0123456789abcdef";
  std::string token(16, '0');
  for (std::size_t i = 0; i < 16; ++i) token[i] = digits[(value >> (4 * i)) & 0xF];
  return token;
}

// The journal is line based; names may hold any character but these four.
std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\t': out += "%09"; break;
      case '\n': out += "%0A"; break;
      case '\r': out += "%0D"; break;
      default: out += c;
    }
  }
  return out;
}

bool unescape(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const std::string hex = text.substr(i + 1, 2);
    if (hex == "25") out += '%';
    else if (hex == "09") out += '\t';
    else if (hex == "0A") out += '\n';
    else if (hex == "0D") out += '\r';
    else return false;
    i += 2;
  }
  return true;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

// A temporary's name as the journal may give it: one of ours, and in the target's own folder.
bool isTemporaryName(const std::string& name) {
  return name.rfind(fs::kTemporaryPrefix, 0) == 0 && name.size() > 9 &&
         name.find_first_of("\\/") == std::string::npos;
}

// The stem a switch gives its temporaries: the prefix, its token and the entry's number.
bool isTemporaryStem(const std::string& stem) {
  const std::string prefix = fs::kTemporaryPrefix;
  if (stem.size() < prefix.size() + 18 || stem.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string token = stem.substr(prefix.size(), 16);
  const std::string number = stem.substr(prefix.size() + 17);
  return token.find_first_not_of("0123456789abcdef") == std::string::npos &&
         stem[prefix.size() + 16] == '-' && !number.empty() && number.size() <= 9 &&
         number.find_first_not_of("0123456789") == std::string::npos;
}

// The temporary and the backup of one entry, as a switch names them: the same stem, ".new" and
// ".old".
bool areOurTemporaries(const std::string& temporary, const std::string& backup) {
  const std::size_t n = temporary.size();
  return n > 4 && backup.size() == n && temporary.compare(n - 4, 4, ".new") == 0 &&
         backup.compare(n - 4, 4, ".old") == 0 &&
         temporary.compare(0, n - 4, backup, 0, n - 4) == 0 &&
         isTemporaryStem(temporary.substr(0, n - 4));
}

// A name that stays inside its folder on every system: no separator of either kind, no zero
// byte, and not made of dots and blanks only ("..", and the names Windows trims to it).
bool isPlainName(const std::string& name) {
  return !name.empty() && name.find_first_of(std::string("\\/\0", 3)) == std::string::npos &&
         name.find_first_not_of(". ") != std::string::npos;
}

// A folder name the library scan lists: never the hidden folders beside the libraries (the
// journal's own, the sets of replaced files), which a switch never works in.
bool isLibraryName(const std::string& name) {
  return isPlainName(name) && LibraryNames::isLibraryEntry(name);
}

std::string replaceFailure(fs::FileSystem& files, const LibrarySwitch::Staged& s,
                           const fs::Result& r) {
  return "Could not replace " + quoted(s.copy.name) + " in " +
         quoted(files.shownPath(s.copy.folder)) + ": " + r.reason;
}

bool anySetAside(const std::vector<LibrarySwitch::Staged>& staged) {
  return std::any_of(staged.begin(), staged.end(),
                     [](const LibrarySwitch::Staged& s) { return s.copy.setAside; });
}

// The folders a switch changes, each once, in the order the entries name them.
std::vector<std::string> foldersOf(const std::vector<LibrarySwitch::Staged>& staged) {
  std::vector<std::string> folders;
  for (const LibrarySwitch::Staged& s : staged)
    if (std::find(folders.begin(), folders.end(), s.copy.folder) == folders.end())
      folders.push_back(s.copy.folder);
  return folders;
}

}  // namespace

LibrarySwitch::LibrarySwitch(fs::FileSystem& files, StoreLibraryName storeName)
    : files_(files), storeName_(std::move(storeName)) {}

std::string LibrarySwitch::journalPath(const std::string& musicFolder) {
  return in(Locations::librariesRoot(musicFolder), kJournalName);
}

std::vector<LibrarySwitch::Copy> LibrarySwitch::plan(const SwitchRequest& request) {
  const std::string iTunes = Locations::iTunesFolder(request.musicFolder);
  const std::string previous =
      Locations::libraryFolder(request.musicFolder, request.previousLibrary);
  const std::string selected =
      Locations::libraryFolder(request.musicFolder, request.selectedLibrary);

  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& name : request.ticked)
    if (seen.insert(name).second) names.push_back(name);

  auto isFile = [this](const std::string& path) {
    return files_.kindOf(path) == fs::EntryKind::File;
  };
  std::vector<Copy> copies;
  std::set<std::string> savedBack;
  if (request.saveBack) {
    for (const std::string& name : names) {
      if (!isFile(in(iTunes, name))) continue;
      copies.push_back({in(iTunes, name), previous, name});
      savedBack.insert(name);
    }
  }
  std::set<std::string> loaded;
  std::vector<Copy> loads;
  for (const std::string& name : names) {
    // With the same library on both sides the load pass would copy back what the save-back
    // pass has just written there: the iTunes folder's file stays as it is.
    if (request.saveBack && previous == selected && savedBack.count(name)) continue;
    if (!isFile(in(selected, name))) continue;
    loads.push_back({in(selected, name), iTunes, name});
    loaded.insert(name);
  }
  if (request.startEmpty) {
    for (const char* file : LibraryFiles) {
      const std::string name = file;
      // What the library holds replaces the file as in any switch; what the save-back has just
      // given the library that is active again stays where iTunes finds it.
      if (loaded.count(name) || (request.saveBack && previous == selected && savedBack.count(name)))
        continue;
      if (isFile(in(iTunes, name))) copies.push_back({{}, iTunes, name, true});
    }
  }
  copies.insert(copies.end(), loads.begin(), loads.end());
  return copies;
}

void LibrarySwitch::refuseWhileUnfinished(const std::string& musicFolder) {
  // A journal left in this session means an earlier switch could neither finish nor be undone.
  if (files_.kindOf(journalPath(musicFolder)) != fs::EntryKind::Missing)
    throw SwitchFailure(
        "An earlier switch of libraries was not finished. Restart Molvane to finish it before "
        "switching again");
}

LibrarySwitch::Outcome LibrarySwitch::run(const SwitchRequest& request,
                                          const SwitchProgress& progress) {
  const std::string journalFile = journalPath(request.musicFolder);
  refuseWhileUnfinished(request.musicFolder);

  Journal journal;
  journal.musicFolder = request.musicFolder;
  journal.library = request.selectedLibrary;
  const std::string token = randomToken();
  for (Copy& copy : plan(request)) {
    Staged s;
    if (!copy.setAside) {
      const std::string stem =
          fs::kTemporaryPrefix + token + "-" + std::to_string(journal.entries.size());
      s.temporary = stem + ".new";
      s.backup = stem + ".old";
      s.size = files_.fileSize(copy.source);
    }
    s.copy = std::move(copy);
    journal.entries.push_back(std::move(s));
  }
  if (journal.entries.empty()) {
    storeName_(journal.library);
    return Outcome::Done;
  }

  std::size_t made = 0;
  std::string message;
  bool cancelled = false;
  if (!stage(journal.entries, made, progress, message, cancelled)) {
    abandon(journal, journalFile, false, made);
    if (cancelled) return Outcome::Cancelled;
    throw SwitchFailure(message + kNothingChanged);
  }
  // A file to set aside that has gone since the plan leaves nothing to move.
  std::erase_if(journal.entries, [](const Staged& s) { return s.copy.setAside && !s.hadTarget; });
  // The journal names the temporaries; a power cut must not take away one that it names.
  for (const std::string& folder : foldersOf(journal.entries)) {
    if (fs::Result r = files_.flushFolder(folder); !r) {
      abandon(journal, journalFile, false, made);
      throw SwitchFailure("Could not write the copies in " + quoted(files_.shownPath(folder)) +
                          " to the disk: " + r.reason + kNothingChanged);
    }
  }
  // A file that did not exist before the switch leaves nothing to keep.
  if (std::any_of(journal.entries.begin(), journal.entries.end(),
                  [](const Staged& s) { return s.hadTarget; }))
    journal.replacedSet = ReplacedFiles(files_, request.musicFolder).newSetName(request.when);

  bool replaced = false;
  if (fs::Result r = files_.writeFile(journalFile, encode(journal)); !r) {
    message = "Could not write " + quoted(kJournalName) + " in " +
              quoted(files_.shownPath(Locations::librariesRoot(request.musicFolder))) + ": " +
              r.reason;
  } else {
    replaced = replaceAll(journal, message);
  }
  if (!replaced) {
    if (!abandon(journal, journalFile, true, made)) throw SwitchFailure(message + kNotUndone);
    throw SwitchFailure(message + kNothingChanged);
  }

  try {
    storeName_(journal.library);
  } catch (const SwitchFailure& e) {
    if (!abandon(journal, journalFile, true, made))
      throw SwitchFailure(std::string(e.what()) + kNotUndone);
    throw SwitchFailure(std::string(e.what()) + kNothingChanged);
  } catch (const std::exception& e) {
    if (!abandon(journal, journalFile, true, made))
      throw SwitchFailure(std::string(e.what()) + kNotUndone);
    throw;
  }

  // The switch has happened. What is left is tidying, which the journal lets the next start
  // finish if it is cut short.
  keepReplaced(journal);
  files_.removeFile(journalFile);
  return Outcome::Done;
}

bool LibrarySwitch::stage(std::vector<Staged>& staged, std::size_t& made,
                          const SwitchProgress& progress, std::string& message, bool& cancelled) {
  std::uint64_t total = 0;
  for (const Staged& s : staged) total += s.size;
  std::uint64_t done = 0;
  for (Staged& s : staged) {
    const Copy& c = s.copy;
    const fs::EntryKind kind = files_.kindOf(in(c.folder, c.name));
    // Nothing is staged for a file that only moves; the move itself comes with the renames.
    if (c.setAside) {
      s.hadTarget = kind == fs::EntryKind::File;
      ++made;
      continue;
    }
    if (kind == fs::EntryKind::Directory) {
      message = "Could not copy " + quoted(c.name) + " to " + quoted(files_.shownPath(c.folder)) +
                ": a folder of that name is in the way";
      return false;
    }
    s.hadTarget = kind == fs::EntryKind::File;
    // The renames below would replace a read-only file, which a copy never does.
    if (s.hadTarget) {
      if (fs::Result r = files_.canReplace(in(c.folder, c.name)); !r) {
        message = "Could not copy " + quoted(c.name) + " to " + quoted(files_.shownPath(c.folder)) +
                  ": " + r.reason;
        return false;
      }
    }
    ++made;  // counted before the copy: a failed copy may still have left its file
    fs::CopyProgress perFile;
    if (progress)
      perFile = [&](std::uint64_t bytes) {
        return progress(done + bytes, std::max(total, done + bytes), c.name);
      };
    if (fs::Result r = files_.copyToNew(c.source, in(c.folder, s.temporary), perFile); !r) {
      cancelled = r.error == fs::Error::Cancelled;
      message = "Could not copy " + quoted(c.name) + " from " +
                quoted(files_.shownPath(Locations::folderOf(c.source))) + " to " +
                quoted(files_.shownPath(c.folder)) + ": " + r.reason;
      return false;
    }
    done += s.size;
  }
  return true;
}

bool LibrarySwitch::replaceAll(const Journal& journal, std::string& message) {
  const std::vector<Staged>& staged = journal.entries;
  const std::vector<std::string> folders = foldersOf(staged);
  ReplacedFiles replacedFiles(files_, journal.musicFolder);
  auto flushAll = [&]() {
    for (const std::string& folder : folders) {
      if (fs::Result r = files_.flushFolder(folder); !r) {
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
  for (const Staged& s : staged) {
    if (!s.hadTarget) continue;
    const std::string target = in(s.copy.folder, s.copy.name);
    if (s.copy.setAside) {
      if (fs::Result r =
              replacedFiles.keep(journal.replacedSet, s.copy.folder, target, s.copy.name);
          !r) {
        message = "Could not move " + quoted(s.copy.name) + " out of " +
                  quoted(files_.shownPath(s.copy.folder)) + ": " + r.reason;
        return false;
      }
      continue;
    }
    if (fs::Result r = files_.renameReplaceUnflushed(target, in(s.copy.folder, s.backup)); !r) {
      message = replaceFailure(files_, s, r);
      return false;
    }
  }
  if (!flushSetAside(journal, message) || !flushAll()) return false;
  for (const Staged& s : staged) {
    if (s.copy.setAside) continue;
    if (fs::Result r = files_.renameReplaceUnflushed(in(s.copy.folder, s.temporary),
                                                     in(s.copy.folder, s.copy.name));
        !r) {
      message = replaceFailure(files_, s, r);
      return false;
    }
  }
  // Every rename is durable before "Library Name" can name the new library.
  return flushAll();
}

bool LibrarySwitch::flushSetAside(const Journal& journal, std::string& message) {
  if (!anySetAside(journal.entries)) return true;
  const ReplacedFiles replacedFiles(files_, journal.musicFolder);
  const std::string iTunes = Locations::iTunesFolder(journal.musicFolder);
  const std::string set = in(Locations::replacedFolder(journal.musicFolder), journal.replacedSet);
  // Where the files went before where they left, so that a power cut never loses both entries;
  // the folders on the way were made durable as they were made.
  for (const std::string& folder : {in(set, replacedFiles.originOf(iTunes)), iTunes}) {
    if (fs::Result r = files_.flushFolder(folder); !r) {
      message = "Could not write the changes in " + quoted(files_.shownPath(folder)) +
                " to the disk: " + r.reason;
      return false;
    }
  }
  return true;
}

// Works from what is on disk, not from how far the switch believed it got: an operation that
// reported a failure may still have taken place.
bool LibrarySwitch::undoAll(const Journal& journal) {
  const std::vector<Staged>& staged = journal.entries;
  const ReplacedFiles replacedFiles(files_, journal.musicFolder);
  for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
    const Staged& s = *it;
    const std::string target = in(s.copy.folder, s.copy.name);
    if (s.copy.setAside) {
      // A file in the target's place is not ours to move: the set goes on keeping the old one.
      const std::string kept =
          replacedFiles.keptPath(journal.replacedSet, s.copy.folder, s.copy.name);
      if (files_.kindOf(kept) == fs::EntryKind::File && !files_.exists(target) &&
          !files_.renameReplace(kept, target))
        return false;
      continue;
    }
    const std::string temporary = in(s.copy.folder, s.temporary);
    const std::string backup = in(s.copy.folder, s.backup);
    if (files_.exists(backup)) {
      if (!files_.renameReplace(backup, target)) return false;
    } else if (!s.hadTarget && !files_.exists(temporary) && files_.exists(target)) {
      if (!files_.removeFile(target)) return false;
    }
    if (files_.exists(temporary)) files_.removeFile(temporary);
  }
  // A file the switch brought in is gone for good before the journal that says so goes.
  for (const std::string& folder : foldersOf(staged))
    if (!files_.flushFolder(folder)) return false;
  return true;
}

bool LibrarySwitch::finishAll(const Journal& journal) {
  ReplacedFiles replacedFiles(files_, journal.musicFolder);
  bool setAside = false;
  for (const Staged& s : journal.entries) {
    if (s.copy.setAside) {
      // Once the set holds it the move is done: a file in the iTunes folder of that name is
      // iTunes' new one.
      const std::string target = in(s.copy.folder, s.copy.name);
      if (files_.exists(replacedFiles.keptPath(journal.replacedSet, s.copy.folder, s.copy.name)) ||
          files_.kindOf(target) != fs::EntryKind::File)
        continue;
      if (!replacedFiles.keep(journal.replacedSet, s.copy.folder, target, s.copy.name))
        return false;
      setAside = true;
      continue;
    }
    const std::string temporary = in(s.copy.folder, s.temporary);
    if (!files_.exists(temporary)) continue;
    const std::string target = in(s.copy.folder, s.copy.name);
    const std::string backup = in(s.copy.folder, s.backup);
    // The old content is moved aside here too, so that it is kept like that of any switch.
    if (s.hadTarget && !files_.exists(backup) && files_.kindOf(target) == fs::EntryKind::File &&
        !files_.renameReplace(target, backup))
      return false;
    if (!files_.renameReplace(temporary, target)) return false;
  }
  std::string unused;
  return !setAside || flushSetAside(journal, unused);
}

bool LibrarySwitch::abandon(const Journal& journal, const std::string& journalFile,
                            bool journalAttempted, std::size_t made) {
  if (journalAttempted && files_.exists(journalFile)) {
    // Say first that the switch is being undone, so that a crash from here on is undone too
    // rather than finished.
    Journal undo = journal;
    undo.undo = true;
    if (!files_.writeFile(journalFile, encode(undo))) return false;
    if (!undoAll(journal)) return false;
    // Before the journal goes, so that a set left empty never outlives it.
    if (anySetAside(journal.entries))
      ReplacedFiles(files_, journal.musicFolder).discardIfEmpty(journal.replacedSet);
    // Everything is back; a journal that stays is undone again, harmlessly, at the next start.
    files_.removeFile(journalFile);
    return true;
  }
  // Nothing was renamed: the temporaries are all there is to remove.
  for (std::size_t i = 0; i < made && i < journal.entries.size(); ++i) {
    const Staged& s = journal.entries[i];
    if (s.copy.setAside) continue;
    files_.removeFile(in(s.copy.folder, s.temporary));
  }
  return true;
}

void LibrarySwitch::keepReplaced(const Journal& journal) {
  ReplacedFiles replaced(files_, journal.musicFolder);
  for (const Staged& s : journal.entries) {
    if (s.copy.setAside) continue;  // in the set already
    const std::string backup = in(s.copy.folder, s.backup);
    if (!files_.exists(backup)) continue;
    // What cannot be kept is deleted, as it was before there were sets: the switch is made.
    if (!replaced.keep(journal.replacedSet, s.copy.folder, backup, s.copy.name))
      files_.removeFile(backup);
  }
  replaced.complete(journal.replacedSet);
}

void LibrarySwitch::recover(const std::string& musicFolder) {
  const std::string journalFile = journalPath(musicFolder);
  if (files_.kindOf(journalFile) == fs::EntryKind::File) {
    const std::string failed = "An interrupted switch of libraries could not be finished: ";
    const std::string retry = ". Molvane tries again when it next starts";
    std::string text;
    if (fs::Result r = files_.readFile(journalFile, text); !r)
      throw SwitchFailure(failed + "could not read " + quoted(files_.shownPath(journalFile)) +
                          ": " + r.reason + retry);
    Journal journal;
    journal.musicFolder = musicFolder;
    if (!decode(text, journal))
      throw SwitchFailure(failed + quoted(files_.shownPath(journalFile)) +
                          " is not a record that Molvane wrote; the folders were left as they "
                          "are");
    // A journal sends renames and deletions where it says: it is followed only while every
    // entry stays in the folders a switch changes.
    if (const std::string stray = strayEntry(journal, musicFolder, journalFile); !stray.empty())
      throw SwitchFailure(failed + stray +
                          ". No file was touched and the record was left where it is; remove it "
                          "once the libraries' files are as they should be");
    if (journal.undo) {
      if (!undoAll(journal))
        throw SwitchFailure(failed + "its files could not be put back" + retry);
      if (anySetAside(journal.entries))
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
    if (e.isDirectory && LibraryNames::passesEntryFilter(e.name)) folders.push_back(in(root, e.name));
  // Only the temporaries are asked for: a library folder can hold thousands of other files.
  const std::string temporaries = std::string(fs::kTemporaryPrefix) + "*";
  for (const std::string& folder : folders) {
    for (const fs::DirEntry& e : files_.findEntries(Locations::searchPath(folder, temporaries))) {
      if (e.name.rfind(fs::kTemporaryPrefix, 0) != 0) continue;
      if (folder == root && e.name == kJournalName) continue;
      if (!e.isDirectory) {
        files_.removeFile(in(folder, e.name));
      } else if (folder == root) {
        // A library's folder that was being filled when the program stopped: the files it
        // holds are copies, and the library was never added.
        const std::string half = in(root, e.name);
        for (const fs::DirEntry& f : files_.findEntries(Locations::searchPath(half)))
          if (!f.isDirectory) files_.removeFile(in(half, f.name));
        files_.removeDirectory(half);
      }
    }
  }
}

std::string LibrarySwitch::strayEntry(const Journal& journal, const std::string& musicFolder,
                                      const std::string& journalFile) {
  const std::string iTunes = Locations::iTunesFolder(musicFolder);
  const std::string root = Locations::librariesRoot(musicFolder);
  // The header and the mode take lines 1 and 2, the library line 3, the set of replaced files
  // line 4 when there is one; the entries follow.
  const std::size_t firstEntry = journal.replacedSet.empty() ? 4 : 5;
  auto at = [&](std::size_t line) {
    return "line " + std::to_string(line) + " of " + quoted(files_.shownPath(journalFile)) +
           " names ";
  };
  if (!isLibraryName(journal.library))
    return at(3) + "the library " + shown(journal.library) + ", which is no library's name";
  for (std::size_t i = 0; i < journal.entries.size(); ++i) {
    const Staged& s = journal.entries[i];
    const std::string& folder = s.copy.folder;
    // Only iTunes' own database files ever leave, and only the iTunes folder.
    if (s.copy.setAside) {
      if (folder != iTunes)
        return at(i + firstEntry) + "the folder " + shown(files_.shownPath(folder)) +
               ", which is not the iTunes folder " + quoted(files_.shownPath(iTunes));
      if (!isLibraryFile(s.copy.name))
        return at(i + firstEntry) + "the file " + shown(s.copy.name) +
               ", which is not one of the iTunes library's database files";
      continue;
    }
    const bool libraryFolder =
        Locations::folderOf(folder) == root && isLibraryName(folder.substr(root.size() + 1));
    if (folder != iTunes && !libraryFolder)
      return at(i + firstEntry) + "the folder " + shown(files_.shownPath(folder)) +
             ", which is neither the iTunes folder nor a library folder in " +
             quoted(files_.shownPath(root));
    if (!isPlainName(s.copy.name))
      return at(i + firstEntry) + "the file " + shown(s.copy.name) +
             ", which is no plain file name";
    if (!areOurTemporaries(s.temporary, s.backup))
      return at(i + firstEntry) + "the temporary files " + shown(s.temporary) + " and " +
             shown(s.backup) + ", which are not Molvane's";
  }
  return {};
}

std::string LibrarySwitch::encode(const Journal& journal) {
  std::string text = std::string(kJournalHeader) + "\n";
  text += journal.undo ? "mode undo\n" : "mode finish\n";
  text += "library " + escape(journal.library) + "\n";
  if (!journal.replacedSet.empty()) text += "keep " + journal.replacedSet + "\n";
  for (const Staged& s : journal.entries) {
    if (s.copy.setAside) {
      text += "aside " + escape(s.copy.folder) + "\t" + escape(s.copy.name) + "\n";
      continue;
    }
    text += "copy " + escape(s.copy.folder) + "\t" + escape(s.copy.name) + "\t" + s.temporary +
            "\t" + s.backup + "\t" + (s.hadTarget ? "1" : "0") + "\n";
  }
  text += "end\n";
  return text;
}

bool LibrarySwitch::decode(const std::string& text, Journal& journal) {
  std::vector<std::string> lines = split(text, '\n');
  // A whole journal ends with "end" and a line break.
  if (lines.size() < 4 || !lines.back().empty() || lines[lines.size() - 2] != "end") return false;
  lines.resize(lines.size() - 2);
  if (lines[0] != kJournalHeader) return false;
  if (lines[1] == "mode undo") journal.undo = true;
  else if (lines[1] == "mode finish") journal.undo = false;
  else return false;
  if (lines[2].rfind("library ", 0) != 0 || !unescape(lines[2].substr(8), journal.library))
    return false;
  std::size_t next = 3;
  journal.replacedSet.clear();
  if (next < lines.size() && lines[next].rfind("keep ", 0) == 0) {
    journal.replacedSet = lines[next++].substr(5);
    if (!ReplacedFiles::isSetName(journal.replacedSet)) return false;
  }
  journal.entries.clear();
  for (std::size_t i = next; i < lines.size(); ++i) {
    // A file that only moves into the set: the set must be named, and there is no temporary.
    if (lines[i].rfind("aside ", 0) == 0) {
      const std::vector<std::string> fields = split(lines[i].substr(6), '\t');
      if (fields.size() != 2 || journal.replacedSet.empty()) return false;
      Staged s;
      if (!unescape(fields[0], s.copy.folder) || !unescape(fields[1], s.copy.name)) return false;
      if (s.copy.folder.empty() || s.copy.name.empty()) return false;
      s.copy.setAside = true;
      s.hadTarget = true;
      journal.entries.push_back(std::move(s));
      continue;
    }
    if (lines[i].rfind("copy ", 0) != 0) return false;
    const std::vector<std::string> fields = split(lines[i].substr(5), '\t');
    if (fields.size() != 5) return false;
    Staged s;
    if (!unescape(fields[0], s.copy.folder) || !unescape(fields[1], s.copy.name)) return false;
    s.temporary = fields[2];
    s.backup = fields[3];
    if (!isTemporaryName(s.temporary) || !isTemporaryName(s.backup)) return false;
    if (fields[4] != "0" && fields[4] != "1") return false;
    s.hadTarget = fields[4] == "1";
    if (s.copy.folder.empty() || s.copy.name.empty()) return false;
    journal.entries.push_back(std::move(s));
  }
  return true;
}
