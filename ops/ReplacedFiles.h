#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clock/Clock.h"
#include "files/FileSystem.h"

// What switches replaced, kept so that a stray switch costs nothing for good. Each switch that
// replaced files has a set of its own in the libraries root's hidden folder ".replaced", named
// for the switch's date and time:
//   .replaced\2026-12-12 15.04.05\iTunes\<file>      what it replaced in the iTunes folder
//   .replaced\2026-12-12 15.04.05\<library>\<file>   what its save-back replaced in a library
// Files only ever arrive by a rename, never as a copy: keeping them costs no bytes written.
// The newest kSetsKept sets stay; older ones go once a new set is complete.
// A set whose switch knew which library was active before it also holds a record, "Switch.txt",
// of the two libraries and of the files the switch added where there were none: with it the
// set can be put back (an undo). A set without one (its switch did not know which library was
// active before) is kept only.
class ReplacedFiles {
public:
  // The record of a set: which library was active before its switch and which after, and the
  // files the switch made that did not exist before (origin folder, file name).
  struct Record {
    std::string from;
    std::string to;
    std::vector<std::pair<std::string, std::string>> added;
  };
  static constexpr const char* kRecordName = "Switch.txt";
  static std::string encodeRecord(const Record& record);
  // Strict: anything but a whole record as encodeRecord writes it is refused.
  static bool decodeRecord(const std::string& text, Record& record);

  static constexpr std::size_t kSetsKept = 3;
  // The folder for the iTunes folder's files in a set.
  static constexpr const char* kITunesOrigin = "iTunes";

  ReplacedFiles(fs::FileSystem& files, const std::string& musicFolder);

  // "2026-12-12 15.04.05": no colon, so that Windows can hold it in a name; names sort as the
  // times follow each other.
  static std::string stamp(const LocalTime& when);
  // A set's time as the user reads it: "2026-12-12 15:04:05", whatever number follows.
  static std::string shownTime(const std::string& set);
  // Whether a name is one that newSetName gives.
  static bool isSetName(const std::string& name);
  // A name for the set of a switch made at that time that no set has yet: the stamp, or for a
  // second switch within the same second the stamp followed by " (2)", " (3)", ...
  std::string newSetName(const LocalTime& when);

  // The folder of a set that keeps the files replaced in a folder: "iTunes" for the iTunes
  // folder, else the library's own name (a library named like the iTunes folder gets
  // " (library)" after its name, so the two never share a folder).
  std::string originOf(const std::string& folder) const;

  // Where the set keeps the file of that name replaced in folder.
  std::string keptPath(const std::string& set, const std::string& folder,
                       const std::string& name) const;

  // Moves a replaced file, now at path, from folder (the iTunes folder or a library folder)
  // into the set under name, unflushed. Fails when it cannot (another volume, no rights, a name
  // in the set already taken); the file then stays where it was.
  fs::Result keep(const std::string& set, const std::string& folder, const std::string& path,
                  const std::string& name);
  // Once every file that the set is to keep has been offered to keep: makes the set durable,
  // then removes the sets beyond the newest kSetsKept (the set itself always stays). A set that
  // holds nothing is removed, and counts for nothing. Failures here cost only older sets' removal
  // or the set's durability; nothing is reported.
  // With a record, it is written into the set, durably, before older sets go; without one the
  // set is kept only.
  void complete(const std::string& set, const Record* record = nullptr);

  // Whether the set holds the file that was replaced in folder under name.
  bool holds(const std::string& set, const std::string& folder, const std::string& name);
  // The newest set (by its name), complete or not; empty when there is none.
  std::string newestSet();
  // The set's record; false when it has none or one that cannot be read.
  bool readRecord(const std::string& set, Record& record);
  // The folder that an origin folder of a set stands for: the iTunes folder for "iTunes", else
  // the library's folder (originOf backwards); empty for a name that no library can have.
  std::string folderOfOrigin(const std::string& origin) const;
  // Each origin folder of the set with the files in it, in the order the system lists them.
  std::vector<std::pair<std::string, std::vector<std::string>>> contents(const std::string& set);
  // The set's folder.
  std::string setFolder(const std::string& set) const;
  // A switch that was undone: removes its set when the set holds nothing, and the folder of the
  // sets when that is left empty, as if the switch had never begun. A set that holds something
  // stays as it is.
  void discardIfEmpty(const std::string& set);

private:
  // Makes the folder when it is missing; succeeds when it is a folder now.
  fs::Result ensureFolder(const std::string& folder);
  bool holdsAnything(const std::string& setFolder);
  // A set and the files in its origin folders; nothing deeper is looked at or removed.
  void removeSet(const std::string& setFolder);

  fs::FileSystem& files_;
  std::string musicFolder_;
  std::string folder_;             // the ".replaced" folder
  std::set<std::string> ready_;    // folders known to exist, made or found by this object
  std::set<std::string> sources_;  // folders that files were moved out of
};
