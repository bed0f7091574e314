/*
 * Reads and writes the hidden list of desktop shortcuts kept in the libraries root. read
 * classifies what is at the path before decoding it, and write replaces the file through the file
 * system and then hides it. decode accepts only text that encode would write back unchanged, so a
 * reading yields either entries or a problem in words for the user.
 */
#include "ShortcutRecord.h"

#include <set>

#include "LibraryNames.h"
#include "Locations.h"
#include "Quoted.h"
#include "RecordText.h"

namespace {

const char* const kHeader = "Molvane desktop shortcuts 1";
const char* const kShortcut = "shortcut ";
const char* const kEnd = "end";

// A path the program builds: a folder, then a plain file name.
bool isShortcutPath(const std::string& path) {
  // Requiring slash > 0 rejects a path such as "\name", which has no folder part; the part after
  // the last "\" must be a plain name.
  const std::size_t slash = path.rfind('\\');
  return slash != std::string::npos && slash > 0 &&
         LibraryNames::isPlainName(path.substr(slash + 1));
}

}  // namespace

ShortcutRecord::ShortcutRecord(fs::FileSystem& files, const std::string& musicFolder)
    : files_(files), path_(path(musicFolder)) {}

std::string ShortcutRecord::path(const std::string& musicFolder) {
  return Locations::inFolder(Locations::librariesRoot(musicFolder), kFileName);
}

ShortcutRecord::Reading ShortcutRecord::read() {
  Reading reading;
  const fs::EntryKind kind = files_.kindOf(path_);
  // No file at all gives an empty reading that is ok, not a problem.
  if (kind == fs::EntryKind::Missing) return reading;
  const std::string unreadable =
      "Molvane's list of the desktop shortcuts it made, " + quoted(files_.shownPath(path_)) + ", ";
  std::string text;
  if (kind == fs::EntryKind::Directory) {
    reading.problem = unreadable + "is a folder";
  } else if (files_.fileSize(path_) > kMaxFileSize) {
    reading.problem = unreadable + "is too large to be one";
  } else if (fs::Result r = files_.readFile(path_, text); !r) {
    reading.problem = unreadable + "cannot be read: " + r.reason;
  } else if (std::optional<std::vector<Entry>> entries = decode(text)) {
    reading.entries = std::move(*entries);
  } else {
    reading.problem = unreadable + "holds something else than Molvane wrote";
  }
  return reading;
}

fs::Result ShortcutRecord::write(const std::vector<Entry>& entries) {
  if (fs::Result r = files_.writeFile(path_, encode(entries)); !r) return r;
  // A record left showing where a leading dot hides nothing is still a record.
  files_.setHidden(path_);
  return fs::Result::success();
}

std::string ShortcutRecord::encode(const std::vector<Entry>& entries) {
  std::string text = std::string(kHeader) + "\n";
  for (const Entry& e : entries)
    text += kShortcut + RecordText::escape(e.library) + "\t" + RecordText::escape(e.path) + "\n";
  return text + kEnd + "\n";
}

std::optional<std::vector<ShortcutRecord::Entry>> ShortcutRecord::decode(const std::string& text) {
  // With no entries the text splits into the header, "end" and an empty part, which is why at
  // least three parts are needed.
  std::vector<std::string> lines = RecordText::split(text, '\n');
  // The text ends with a line end: the last part is empty.
  if (lines.size() < 3 || lines.front() != kHeader || !lines.back().empty() ||
      lines[lines.size() - 2] != kEnd)
    return std::nullopt;
  std::vector<Entry> entries;
  std::set<std::string> paths;
  // Entry lines lie between the header and the last two parts.
  for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Using rfind at position 0 tests only the line's prefix.
    if (line.rfind(kShortcut, 0) != 0) return std::nullopt;
    const std::vector<std::string> fields =
        RecordText::split(line.substr(std::string(kShortcut).size()), '\t');
    Entry e;
    if (fields.size() != 2 || !RecordText::unescape(fields[0], e.library) ||
        !RecordText::unescape(fields[1], e.path))
      return std::nullopt;
    if (!LibraryNames::isLibraryFolderName(e.library) || !isShortcutPath(e.path) ||
        !paths.insert(e.path).second)
      return std::nullopt;
    entries.push_back(std::move(e));
  }
  // Only what encode writes: the same entries give back the same text.
  if (encode(entries) != text) return std::nullopt;
  return entries;
}
