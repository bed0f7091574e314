/*
 * Turns a switch journal into text and back, and names the temporaries a switch makes. encode
 * writes lines in one fixed order; decode accepts only that shape, resets the journal's fields and
 * records each entry's line number. strayEntry then checks a decoded journal, saying in words
 * which line names a folder, file or temporary outside what a switch uses. The helpers in the
 * anonymous namespace recognise exactly the names that stem, temporaryName, backupName and
 * renameStepName produce.
 */
#include "SwitchJournal.h"

#include <algorithm>
#include <random>
#include <utility>

#include "LibraryFiles.h"
#include "LibraryNames.h"
#include "Locations.h"
#include "Quoted.h"
#include "RecordText.h"
#include "ReplacedFiles.h"
#include "files/FileSystem.h"

namespace {

using RecordText::escape;
using RecordText::split;
using RecordText::unescape;

const char* const kHeader = "Molvane switch journal 1";
const char* const kRenamePrefix = ".renaming-";
// Sixteen hex digits of four bits each carry the 64 bits newToken draws.
constexpr std::size_t kTokenLength = 16;

// The lines whose place the format fixes, counted from 1: the header and the mode come first,
// then the library (a switch) or the rename, then the library active before (a switch) or the
// library to store (a rename).
constexpr std::size_t kLibraryLine = 3;
// A rename's lines take the slots of a switch's library and previous lines, so these share their
// numbers.
constexpr std::size_t kRenameLine = 3;
constexpr std::size_t kPreviousLine = 4;
constexpr std::size_t kRenamedLibraryLine = 4;

// A temporary's name as the journal may give it: one of ours, and in the target's own folder.
bool isTemporaryName(const std::string& name) {
  // rfind at position 0 tests only for the prefix; a separator anywhere would take the temporary
  // out of the target's folder.
  return name.rfind(fs::kTemporaryPrefix, 0) == 0 && name.size() > 9 &&
         name.find_first_of("\\/") == std::string::npos;
}

bool isToken(const std::string& text) {
  // Exactly what newToken writes: sixteen lowercase hex digits, so uppercase is refused.
  return text.size() == kTokenLength &&
         text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The stem a switch gives its temporaries: the prefix, its token and the entry's number.
bool isTemporaryStem(const std::string& stem) {
  const std::string prefix = fs::kTemporaryPrefix;
  // The length is checked before any substr: prefix, token, '-' and at least one digit, e.g. token
  // "0123456789abcdef" and entry 12 give the prefix followed by "0123456789abcdef-12".
  if (stem.size() < prefix.size() + kTokenLength + 2 || stem.compare(0, prefix.size(), prefix) != 0)
    return false;
  const std::string number = stem.substr(prefix.size() + kTokenLength + 1);
  return isToken(stem.substr(prefix.size(), kTokenLength)) &&
         stem[prefix.size() + kTokenLength] == '-' && !number.empty() && number.size() <= 9 &&
         number.find_first_not_of("0123456789") == std::string::npos;
}

std::string stem(const std::string& token, std::size_t entry) {
  // std::to_string writes the entry with no sign or leading zeros, which isTemporaryStem's
  // digits-only check accepts.
  return fs::kTemporaryPrefix + token + "-" + std::to_string(entry);
}

// The name a folder passes by in a change of case: the prefix and a switch's token.
bool isRenameStep(const std::string& name) {
  const std::string prefix = kRenamePrefix;
  // A name shorter than the prefix fails compare, so substr is only reached when the name holds
  // the whole prefix.
  return name.compare(0, prefix.size(), prefix) == 0 && isToken(name.substr(prefix.size()));
}

// The backup of an entry that only moves its target aside: ".old" after a switch's stem.
bool isOurBackup(const std::string& backup) {
  const std::size_t n = backup.size();
  return n > 4 && backup.compare(n - 4, 4, ".old") == 0 && isTemporaryStem(backup.substr(0, n - 4));
}

// The temporary and the backup of one entry, as a switch names them: the same stem, ".new" and
// ".old".
bool areOurTemporaries(const std::string& temporary, const std::string& backup) {
  const std::size_t n = temporary.size();
  // Equal lengths and an equal stem tie the ".new" and ".old" to one entry, so a temporary cannot
  // be paired with another entry's backup.
  return n > 4 && backup.size() == n && temporary.compare(n - 4, 4, ".new") == 0 &&
         backup.compare(n - 4, 4, ".old") == 0 &&
         temporary.compare(0, n - 4, backup, 0, n - 4) == 0 &&
         isTemporaryStem(temporary.substr(0, n - 4));
}

// A name from a journal as a message can show it: control characters, the zero byte among them,
// spelled out.
std::string shown(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable bytes pass, bytes above 127 among them; bytes below 32 and 127 become <0xHH>, so a
    // tab shows as "<0x09>".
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

}  // namespace

std::string SwitchJournal::path(const std::string& musicFolder) {
  return Locations::inFolder(Locations::librariesRoot(musicFolder), kFileName);
}

std::string SwitchJournal::newToken() {
  std::random_device device;
  // One draw shifted up 32 bits and another XORed in fill the 64 bits the token needs.
  const std::uint64_t value = (std::uint64_t{device()} << 32) ^ device();
  static const char* const digits = "0123456789abcdef";
  std::string token(kTokenLength, '0');
  // Digit i takes bits 4i to 4i+3, so the lowest four bits give the first character.
  for (std::size_t i = 0; i < kTokenLength; ++i) token[i] = digits[(value >> (4 * i)) & 0xF];
  return token;
}

std::string SwitchJournal::temporaryName(const std::string& token, std::size_t entry) {
  return stem(token, entry) + ".new";
}

std::string SwitchJournal::backupName(const std::string& token, std::size_t entry) {
  return stem(token, entry) + ".old";
}

std::string SwitchJournal::renameStepName(const std::string& token) {
  return kRenamePrefix + token;
}

std::vector<std::string> SwitchJournal::folders() const {
  std::vector<std::string> out;
  // The linear search keeps each folder where its first entry names it.
  for (const Entry& e : entries)
    if (std::find(out.begin(), out.end(), e.folder) == out.end()) out.push_back(e.folder);
  return out;
}

bool SwitchJournal::anyIntoSet() const {
  return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.intoSet(); });
}

std::string SwitchJournal::encode() const {
  std::string text = std::string(kHeader) + "\n";
  text += undo ? "mode undo\n" : "mode finish\n";
  if (isRename()) {
    // renameVia, temporaries and backups are written unescaped; decode checks them with
    // isRenameStep and isTemporaryName instead.
    text += "rename " + escape(renameFrom) + "\t" + escape(renameTo) +
            (renameVia.empty() ? "" : "\t" + renameVia) + "\n";
    // Written only when the renamed library is the active one, so a rename has three or four lines
    // before "end".
    if (!library.empty()) text += "library " + escape(library) + "\n";
    return text + "end\n";
  }
  text += "library " + escape(library) + "\n";
  if (!previous.empty()) text += "previous " + escape(previous) + "\n";
  if (!replacedSet.empty()) text += "keep " + replacedSet + "\n";
  for (const Entry& e : entries) {
    const std::string target = escape(e.folder) + "\t" + escape(e.name);
    switch (e.kind) {
      case Entry::Kind::IntoSet: text += "aside " + target + "\n"; break;
      case Entry::Kind::Aside: text += "aside " + target + "\t" + e.backup + "\n"; break;
      case Entry::Kind::Copy:
        text += "copy " + target + "\t" + e.temporary + "\t" + e.backup + "\t" +
                (e.hadTarget ? "1" : "0") + "\n";
        break;
    }
  }
  return text + "end\n";
}

bool SwitchJournal::decode(const std::string& text, SwitchJournal& journal) {
  std::vector<std::string> lines = split(text, '\n');
  // A whole journal ends with "end" and a line break, after at least the header, the mode and
  // the library or the rename.
  if (lines.size() < kLibraryLine + 2 || !lines.back().empty() || lines[lines.size() - 2] != "end")
    return false;
  // With "end" and the empty piece after the last line break dropped, lines[i] is line i + 1 of
  // the format.
  lines.resize(lines.size() - 2);
  if (lines[0] != kHeader) return false;
  if (lines[1] == "mode undo") journal.undo = true;
  else if (lines[1] == "mode finish") journal.undo = false;
  else return false;
  // Cleared only once header and mode pass; a later refusal leaves the journal holding part of the
  // text, so it is good only when decode answers true.
  journal.renameFrom.clear();
  journal.renameTo.clear();
  journal.renameVia.clear();
  journal.previous.clear();
  journal.library.clear();
  journal.replacedSet.clear();
  journal.entries.clear();
  const std::string& third = lines[kLibraryLine - 1];
  if (third.rfind("rename ", 0) == 0) {
    const std::vector<std::string> names = split(third.substr(7), '\t');
    if ((names.size() != 2 && names.size() != 3) || !unescape(names[0], journal.renameFrom) ||
        !unescape(names[1], journal.renameTo) || journal.renameFrom.empty() ||
        journal.renameTo.empty())
      return false;
    journal.renameVia = names.size() == 3 ? names[2] : std::string();
    if (!journal.renameVia.empty() && !isRenameStep(journal.renameVia)) return false;
    // lines.size() now counts content lines: four means a library line follows the rename, three
    // means none, anything more is refused.
    if (lines.size() == kRenamedLibraryLine) {
      const std::string& fourth = lines[kRenamedLibraryLine - 1];
      return fourth.rfind("library ", 0) == 0 && unescape(fourth.substr(8), journal.library) &&
             !journal.library.empty();
    }
    return lines.size() == kRenameLine;
  }
  if (third.rfind("library ", 0) != 0 || !unescape(third.substr(8), journal.library)) return false;
  std::size_t next = kLibraryLine;
  // previous and keep are each optional but, when present, come in this order right after the
  // library line.
  if (next < lines.size() && lines[next].rfind("previous ", 0) == 0) {
    if (!unescape(lines[next++].substr(9), journal.previous) || journal.previous.empty())
      return false;
  }
  if (next < lines.size() && lines[next].rfind("keep ", 0) == 0) {
    journal.replacedSet = lines[next++].substr(5);
    if (!ReplacedFiles::isSetName(journal.replacedSet)) return false;
  }
  for (std::size_t i = next; i < lines.size(); ++i) {
    Entry e;
    e.line = i + 1;
    std::vector<std::string> fields;
    if (lines[i].rfind("aside ", 0) == 0) {
      // Into the set (two fields; the set must be named), or to a backup of its own (three).
      fields = split(lines[i].substr(6), '\t');
      if (fields.size() != 2 && fields.size() != 3) return false;
      // A two-field aside goes straight into the set, so a keep line must have named one.
      if (fields.size() == 2 && journal.replacedSet.empty()) return false;
      if (fields.size() == 2) {
        e.kind = Entry::Kind::IntoSet;
      } else {
        e.kind = Entry::Kind::Aside;
        e.backup = fields[2];
        if (!isTemporaryName(e.backup)) return false;
      }
      // An aside only moves an existing target, so the target always existed.
      e.hadTarget = true;
    } else if (lines[i].rfind("copy ", 0) == 0) {
      fields = split(lines[i].substr(5), '\t');
      if (fields.size() != 5) return false;
      e.temporary = fields[2];
      e.backup = fields[3];
      if (!isTemporaryName(e.temporary) || !isTemporaryName(e.backup)) return false;
      if (fields[4] != "0" && fields[4] != "1") return false;
      e.hadTarget = fields[4] == "1";
    } else {
      return false;
    }
    // Folder and name are the first two fields of both kinds and must be non-empty.
    if (!unescape(fields[0], e.folder) || !unescape(fields[1], e.name)) return false;
    if (e.folder.empty() || e.name.empty()) return false;
    journal.entries.push_back(std::move(e));
  }
  return true;
}

std::string SwitchJournal::strayEntry(
    const std::string& journalFile,
    const std::function<std::string(const std::string&)>& shownPath) const {
  const std::string iTunes = Locations::iTunesFolder(musicFolder);
  const std::string root = Locations::librariesRoot(musicFolder);
  auto at = [&](std::size_t line) {
    return "line " + std::to_string(line) + " of " + quoted(shownPath(journalFile)) + " names ";
  };
  if (isRename()) {
    for (const std::string* name : {&renameFrom, &renameTo})
      if (!LibraryNames::isLibraryFolderName(*name))
        return at(kRenameLine) + "the library " + shown(*name) + ", which is no library's name";
    // A journal that stores the active library must store its new name, since the folder ends
    // under renameTo.
    if (!library.empty() && library != renameTo)
      return at(kRenamedLibraryLine) + "the library " + shown(library) +
             ", which is not the new name";
    return {};
  }
  if (!previous.empty() && !LibraryNames::isLibraryFolderName(previous))
    return at(kPreviousLine) + "the library " + shown(previous) + ", which is no library's name";
  if (!LibraryNames::isLibraryFolderName(library))
    return at(kLibraryLine) + "the library " + shown(library) + ", which is no library's name";
  for (const Entry& e : entries) {
    // Only iTunes' own database files ever leave, and only the iTunes folder.
    if (e.intoSet()) {
      if (e.folder != iTunes)
        return at(e.line) + "the folder " + shown(shownPath(e.folder)) +
               ", which is not the iTunes folder " + quoted(shownPath(iTunes));
      if (!isLibraryFile(e.name))
        return at(e.line) + "the file " + shown(e.name) +
               ", which is not one of the iTunes library's database files";
      continue;
    }
    // folderOf equal to root means the folder is root, a separator and one name, so
    // substr(root.size() + 1) takes that name.
    const bool libraryFolder = Locations::folderOf(e.folder) == root &&
                               LibraryNames::isLibraryFolderName(e.folder.substr(root.size() + 1));
    if (e.folder != iTunes && !libraryFolder)
      return at(e.line) + "the folder " + shown(shownPath(e.folder)) +
             ", which is neither the iTunes folder nor a library folder in " +
             quoted(shownPath(root));
    if (!LibraryNames::isPlainName(e.name))
      return at(e.line) + "the file " + shown(e.name) + ", which is no plain file name";
    // An aside has no temporary, so only its backup's name is checked.
    if (e.asideOnly() ? !isOurBackup(e.backup) : !areOurTemporaries(e.temporary, e.backup))
      return at(e.line) + "the temporary files " + shown(e.temporary) + " and " +
             shown(e.backup) + ", which are not Molvane's";
  }
  return {};
}
