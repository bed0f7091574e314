#include "ReplacedFiles.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "LibraryNames.h"
#include "Locations.h"
#include "Quoted.h"
#include "RecordText.h"

namespace {

constexpr std::size_t kStampLength = 19;  // "2026-12-12 15.04.05"
constexpr int kMostInOneSecond = 999;

std::string in(const std::string& folder, const std::string& name) {
  return Locations::inFolder(folder, name);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where a set stands among the others: its stamp, then its number within the second.
std::pair<std::string, int> orderOf(const std::string& set) {
  if (set.size() == kStampLength) return {set, 1};
  return {set.substr(0, kStampLength),
          std::stoi(set.substr(kStampLength + 2, set.size() - kStampLength - 3))};
}

bool isFolderEntry(const fs::DirEntry& e) { return e.name != "." && e.name != ".."; }

}  // namespace

ReplacedFiles::ReplacedFiles(fs::FileSystem& files, const std::string& musicFolder)
    : files_(files), musicFolder_(musicFolder), folder_(Locations::replacedFolder(musicFolder)) {}

std::string ReplacedFiles::stamp(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d.%02d.%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::string ReplacedFiles::shownTime(const std::string& set) {
  // The stamp's dots stand for the colons a name cannot hold.
  std::string time = set.substr(0, kStampLength);
  std::replace(time.begin(), time.end(), '.', ':');
  return time;
}

bool ReplacedFiles::isSetName(const std::string& name) {
  if (name.size() < kStampLength) return false;
  static const char* const shape = "dddd-dd-dd dd.dd.dd";
  for (std::size_t i = 0; i < kStampLength; ++i)
    if (shape[i] == 'd' ? !isDigit(name[i]) : name[i] != shape[i]) return false;
  if (name.size() == kStampLength) return true;
  // " (n)" with n from 2 on, as newSetName writes it.
  const std::string number = name.substr(kStampLength);
  if (number.size() < 4 || number.size() > 6 || number.compare(0, 2, " (") != 0 ||
      number.back() != ')')
    return false;
  const std::string digits = number.substr(2, number.size() - 3);
  if (digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), isDigit)) return false;
  const int n = std::stoi(digits);
  return n >= 2 && n <= kMostInOneSecond;
}

std::string ReplacedFiles::newSetName(const LocalTime& when) {
  const std::string base = stamp(when);
  if (!files_.exists(in(folder_, base))) return base;
  for (int n = 2; n <= kMostInOneSecond; ++n) {
    const std::string name = base + " (" + std::to_string(n) + ")";
    if (!files_.exists(in(folder_, name))) return name;
  }
  return {};
}

std::string ReplacedFiles::originOf(const std::string& folder) const {
  if (folder == Locations::iTunesFolder(musicFolder_)) return kITunesOrigin;
  const std::string library = folder.substr(folder.find_last_of('\\') + 1);
  if (LibraryNames::sameLibraryName(library, kITunesOrigin)) return library + " (library)";
  return library;
}

fs::Result ReplacedFiles::ensureFolder(const std::string& folder) {
  if (ready_.count(folder)) return fs::Result::success();
  const fs::EntryKind kind = files_.kindOf(folder);
  if (kind == fs::EntryKind::File)
    return {fs::Error::Exists, "a file " + quoted(files_.shownPath(folder)) + " is in the way"};
  if (kind == fs::EntryKind::Missing) {
    if (fs::Result r = files_.createDirectory(folder); !r) return r;
    // On the disk before anything is moved into it: a power cut could otherwise keep the move
    // and lose the folder, and with it the file.
    if (fs::Result r = files_.flushFolder(Locations::folderOf(folder)); !r) return r;
  }
  // Kept out of sight where the system hides by attribute; done on every switch, so that a
  // folder made just before a crash is hidden too.
  if (folder == folder_) files_.setHidden(folder);
  ready_.insert(folder);
  return fs::Result::success();
}

std::string ReplacedFiles::keptPath(const std::string& set, const std::string& folder,
                                    const std::string& name) const {
  return in(in(in(folder_, set), originOf(folder)), name);
}

fs::Result ReplacedFiles::keep(const std::string& set, const std::string& folder,
                               const std::string& path, const std::string& name) {
  if (set.empty()) return {fs::Error::Other, "there is no set to keep it in"};
  const std::string setFolder = in(folder_, set);
  const std::string originFolder = in(setFolder, originOf(folder));
  for (const std::string& f : {folder_, setFolder, originFolder})
    if (fs::Result r = ensureFolder(f); !r) return r;
  // Never over something the set holds already.
  const std::string target = in(originFolder, name);
  if (files_.exists(target))
    return {fs::Error::Exists,
            quoted(files_.shownPath(originFolder)) + " holds a file of that name already"};
  // A rename only: across volumes it fails, and the file is not kept rather than copied.
  if (fs::Result r = files_.renameReplaceUnflushed(path, target); !r) return r;
  sources_.insert(folder);
  return fs::Result::success();
}

bool ReplacedFiles::holdsAnything(const std::string& setFolder) {
  for (const fs::DirEntry& origin : files_.findEntries(Locations::searchPath(setFolder))) {
    if (!isFolderEntry(origin)) continue;
    if (!origin.isDirectory) return true;
    for (const fs::DirEntry& e :
         files_.findEntries(Locations::searchPath(in(setFolder, origin.name))))
      if (isFolderEntry(e)) return true;
  }
  return false;
}

void ReplacedFiles::removeSet(const std::string& setFolder) {
  for (const fs::DirEntry& origin : files_.findEntries(Locations::searchPath(setFolder))) {
    if (!isFolderEntry(origin)) continue;
    const std::string originFolder = in(setFolder, origin.name);
    if (!origin.isDirectory) {
      files_.removeFile(originFolder);
      continue;
    }
    for (const fs::DirEntry& e : files_.findEntries(Locations::searchPath(originFolder)))
      if (isFolderEntry(e) && !e.isDirectory) files_.removeFile(in(originFolder, e.name));
    files_.removeDirectory(originFolder);
  }
  files_.removeDirectory(setFolder);
}

void ReplacedFiles::discardIfEmpty(const std::string& set) {
  if (set.empty()) return;
  const std::string setFolder = in(folder_, set);
  if (files_.isDirectory(setFolder)) {
    if (holdsAnything(setFolder)) return;
    removeSet(setFolder);
  }
  // Fails, as it should, while the folder holds anything.
  if (files_.isDirectory(folder_)) files_.removeDirectory(folder_);
}

void ReplacedFiles::complete(const std::string& set, const Record* record) {
  if (set.empty()) return;
  const std::string setFolder = in(folder_, set);
  if (!files_.isDirectory(setFolder)) return;
  if (!holdsAnything(setFolder)) {
    removeSet(setFolder);
    return;
  }
  // The renames into the set, and the folders made for it, are on the disk before any older
  // set goes. Folders from the top down: a folder's own entry must be durable before what was
  // moved into it is, or a power cut could keep the move and lose the folder, and the file.
  std::vector<std::string> flush = {Locations::librariesRoot(musicFolder_), folder_, setFolder};
  for (const fs::DirEntry& origin : files_.findEntries(Locations::searchPath(setFolder)))
    if (isFolderEntry(origin) && origin.isDirectory) flush.push_back(in(setFolder, origin.name));
  flush.insert(flush.end(), sources_.begin(), sources_.end());
  for (const std::string& folder : flush)
    if (!files_.flushFolder(folder)) return;
  // Written whole (through a temporary, flushed) once what it describes is on the disk, so a
  // set that has a record can be put back whole.
  if (record && !files_.writeFile(in(setFolder, kRecordName), encodeRecord(*record))) return;

  std::vector<std::string> others;
  for (const fs::DirEntry& e : files_.findEntries(Locations::searchPath(folder_)))
    if (e.isDirectory && e.name != set && isSetName(e.name)) others.push_back(e.name);
  std::sort(others.begin(), others.end(),
            [](const std::string& a, const std::string& b) { return orderOf(a) > orderOf(b); });
  bool removed = false;
  for (std::size_t i = kSetsKept - 1; i < others.size(); ++i) {
    removeSet(in(folder_, others[i]));
    removed = true;
  }
  // An old set goes whole or not at all before the switch forgets it was under way: once its
  // folder's removal is durable, nothing of it can come back half.
  if (removed) files_.flushFolder(folder_);
}

namespace {

const char* const kRecordHeader = "Molvane kept set 1";

}  // namespace

std::string ReplacedFiles::encodeRecord(const Record& record) {
  using RecordText::escape;
  std::string text = std::string(kRecordHeader) + "\n";
  text += "from " + escape(record.from) + "\n";
  text += "to " + escape(record.to) + "\n";
  for (const auto& [origin, name] : record.added)
    text += "added " + escape(origin) + "\t" + escape(name) + "\n";
  return text + "end\n";
}

bool ReplacedFiles::decodeRecord(const std::string& text, Record& record) {
  std::vector<std::string> lines = RecordText::split(text, '\n');
  if (lines.size() < 5 || !lines.back().empty() || lines[lines.size() - 2] != "end") return false;
  lines.resize(lines.size() - 2);
  if (lines[0] != kRecordHeader) return false;
  if (lines[1].rfind("from ", 0) != 0 || !RecordText::unescape(lines[1].substr(5), record.from))
    return false;
  if (lines[2].rfind("to ", 0) != 0 || !RecordText::unescape(lines[2].substr(3), record.to))
    return false;
  if (record.from.empty() || record.to.empty()) return false;
  record.added.clear();
  for (std::size_t i = 3; i < lines.size(); ++i) {
    if (lines[i].rfind("added ", 0) != 0) return false;
    const std::vector<std::string> fields = RecordText::split(lines[i].substr(6), '\t');
    std::pair<std::string, std::string> entry;
    if (fields.size() != 2 || !RecordText::unescape(fields[0], entry.first) ||
        !RecordText::unescape(fields[1], entry.second) || entry.first.empty() ||
        entry.second.empty())
      return false;
    record.added.push_back(std::move(entry));
  }
  return true;
}

std::string ReplacedFiles::setFolder(const std::string& set) const { return in(folder_, set); }

bool ReplacedFiles::holds(const std::string& set, const std::string& folder,
                          const std::string& name) {
  return files_.kindOf(in(in(in(folder_, set), originOf(folder)), name)) == fs::EntryKind::File;
}

std::string ReplacedFiles::newestSet() {
  std::string newest;
  for (const fs::DirEntry& e : files_.findEntries(Locations::searchPath(folder_)))
    if (e.isDirectory && isSetName(e.name) && (newest.empty() || orderOf(e.name) > orderOf(newest)))
      newest = e.name;
  return newest;
}

bool ReplacedFiles::readRecord(const std::string& set, Record& record) {
  const std::string path = in(in(folder_, set), kRecordName);
  if (files_.kindOf(path) != fs::EntryKind::File) return false;
  std::string text;
  return files_.readFile(path, text) && decodeRecord(text, record);
}

std::string ReplacedFiles::folderOfOrigin(const std::string& origin) const {
  if (origin == kITunesOrigin) return Locations::iTunesFolder(musicFolder_);
  std::string library = origin;
  const std::string suffix = " (library)";
  if (library.size() > suffix.size() &&
      library.compare(library.size() - suffix.size(), suffix.size(), suffix) == 0) {
    library.resize(library.size() - suffix.size());
    if (!LibraryNames::sameLibraryName(library, kITunesOrigin)) return {};
  } else if (LibraryNames::sameLibraryName(library, kITunesOrigin)) {
    return {};
  }
  if (!LibraryNames::isLibraryFolderName(library)) return {};
  return Locations::libraryFolder(musicFolder_, library);
}

std::vector<std::pair<std::string, std::vector<std::string>>> ReplacedFiles::contents(
    const std::string& set) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  const std::string setFolder = in(folder_, set);
  for (const fs::DirEntry& origin : files_.findEntries(Locations::searchPath(setFolder))) {
    if (!isFolderEntry(origin) || !origin.isDirectory) continue;
    std::vector<std::string> names;
    for (const fs::DirEntry& e :
         files_.findEntries(Locations::searchPath(in(setFolder, origin.name))))
      if (isFolderEntry(e) && !e.isDirectory) names.push_back(e.name);
    out.emplace_back(origin.name, std::move(names));
  }
  return out;
}
