#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clock/Clock.h"

// The file system as the program uses it. Paths arrive as the program builds them, with "\"
// separators; an implementation on a system that uses "/" maps them.
namespace fs {

enum class Error {
  None,
  NotFound,     // the source, or a folder on the way, does not exist
  IsDirectory,  // a folder where a file was expected
  Exists,       // the target exists and may not be replaced
  AccessDenied, // read-only target, missing rights, a file held open by another program
  NoSpace,      // the disk is full
  Cancelled,    // the caller's progress callback asked to stop
  Other,
};

struct Result {
  Error error = Error::None;
  std::string reason;  // the system's own words, for messages
  // Another program has the file or folder open for now (a scanner, the indexer, a sync client):
  // the same step may succeed when tried again a moment later.
  bool inUse = false;

  bool ok() const { return error == Error::None; }
  explicit operator bool() const { return ok(); }
  static Result success() { return {}; }
};

struct DirEntry {
  std::string name;  // bare name, no folder part
  bool isDirectory = false;
};

enum class EntryKind { Missing, File, Directory };

// A program that has a file open: its name as it calls itself, and its executable's file name.
struct Holder {
  std::string name;
  std::string executable;
};

// Every temporary file the program makes beside the user's files begins with this, so that
// start-up can tell its own leftovers from the user's files (no scan lists names with a ".").
// Where a leading dot hides nothing (Windows), such files carry the hidden attribute while they
// have these names.
inline constexpr const char* kTemporaryPrefix = ".molvane-";

// Called as bytes are copied: (bytes done of this file). Answer false to cancel the copy.
using CopyProgress = std::function<bool(std::uint64_t)>;

// Whether a name matches the mask that ends a search path, as FindFirstFile matches it.
bool matchesSearchMask(const std::string& name, const std::string& mask);

class FileSystem {
public:
  virtual ~FileSystem() = default;

  // Lists the folder named by a search path of the form folder + "\*.*": every entry, files
  // and folders, hidden ones too, "." and ".." as the system reports them, in the order Windows
  // returns them on NTFS: by name, compared unit by unit after upper-casing. A narrower mask
  // ("\.molvane-*") lists the names it matches as FindFirstFile does: "*" for any run, "?" for
  // one character, letters without regard to case. A missing or unreadable folder yields
  // nothing.
  virtual std::vector<DirEntry> findEntries(const std::string& searchPath) = 0;

  virtual EntryKind kindOf(const std::string& path) = 0;
  bool isDirectory(const std::string& path) { return kindOf(path) == EntryKind::Directory; }
  bool exists(const std::string& path) { return kindOf(path) != EntryKind::Missing; }

  // Creates one folder level; the parent must exist.
  virtual Result createDirectory(const std::string& path) = 0;
  // Removes an empty folder.
  virtual Result removeDirectory(const std::string& path) = 0;
  // Gives a file or folder the system's hidden attribute. Where there is none, a name beginning
  // with "." is what hides it, and this does nothing.
  virtual Result setHidden(const std::string& path) = 0;
  // Whether a copy may replace the file at path, as CopyFileA decides: a read-only file refuses
  // (AccessDenied, in the system's words); any other file, and a missing one, may be replaced.
  virtual Result canReplace(const std::string& path) = 0;

  // CopyFileA with replacement: a missing source or a folder as source fails, and so does a
  // read-only target; data and modification time are copied, and the copy can be written to.
  // Never leaves a torn target: the data goes to a temporary beside the target (a name beginning
  // with "."), is flushed, then renamed over it.
  virtual Result copyFile(const std::string& source, const std::string& target,
                          const CopyProgress& progress = {}) = 0;

  // The steps that a change of several files at once is made of.
  // Copies to a new file that must not exist yet (created exclusively), flushed to disk; the
  // source checks, data and modification time as copyFile. On failure the new file is removed.
  virtual Result copyToNew(const std::string& source, const std::string& target,
                           const CopyProgress& progress = {}) = 0;
  // Renames a file over another, replacing it atomically and durably; a read-only file is not
  // replaced.
  virtual Result renameReplace(const std::string& from, const std::string& to) = 0;
  // The same rename, left for the system to write out in its own time; flushFolder then makes
  // the renames in a folder durable, so that a change of many files flushes each folder once
  // rather than once per rename. A system without this split renames durably at once.
  virtual Result renameReplaceUnflushed(const std::string& from, const std::string& to) {
    return renameReplace(from, to);
  }
  virtual Result flushFolder(const std::string& folder) {
    (void)folder;
    return Result::success();
  }
  // Renames a folder, with all it holds, to a name that must not exist yet (Exists when it
  // does), durably: both parents are flushed.
  virtual Result renameFolder(const std::string& from, const std::string& to) = 0;
  virtual Result removeFile(const std::string& path) = 0;
  // Writes a small file whole: to a temporary, flushed, renamed over path.
  virtual Result writeFile(const std::string& path, const std::string& data) = 0;
  virtual Result readFile(const std::string& path, std::string& data) = 0;
  // At most `most` of a file's first bytes, and its size as it was when they were read: what a
  // file says of itself at its start, without reading the rest of a file that may be large.
  virtual Result readStart(const std::string& path, std::size_t most, std::string& data,
                           std::uint64_t& size);
  // Size of a file in bytes, 0 when it cannot be read.
  virtual std::uint64_t fileSize(const std::string& path) = 0;
  // When a file's content last changed, in the system's local time; none when it cannot be
  // told.
  virtual std::optional<LocalTime> modifiedTime(const std::string& path) {
    (void)path;
    return std::nullopt;
  }

  // A path as the user knows it, for messages: paths are built with "\" separators, and a
  // system that uses "/" shows them with "/".
  virtual std::string shownPath(const std::string& path) = 0;

  // The path of an existing file or folder as the system resolves it: links followed, short
  // 8.3 names made long, the case of the names as stored. A path the system cannot resolve (a
  // missing one) comes back unchanged.
  virtual std::string resolvedPath(const std::string& path) { return path; }

  // A name or path that another program keeps in UTF-16, as Windows does, in the program's
  // 8-bit form: UTF-8 here; the system code page on Windows, where a character that the code
  // page lacks becomes "?".
  virtual std::string nameFromUtf16(const std::u16string& name);

  // The programs that have any of these files open, where the system can tell; none otherwise.
  virtual std::vector<Holder> holdersOf(const std::vector<std::string>& paths) {
    (void)paths;
    return {};
  }
};

}  // namespace fs
