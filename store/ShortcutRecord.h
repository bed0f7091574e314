#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/FileSystem.h"

// The desktop shortcuts Molvane made, each with the library it makes active: a small hidden
// file in the user's libraries root, written whole with every change, so that renaming or
// removing a library can follow its shortcuts and nothing else on the desktop is touched.
class ShortcutRecord {
public:
  // No scan lists a name beginning with ".", and the start-up sweep passes over this one.
  static constexpr const char* kFileName = ".desktop-shortcuts";
  // A line per shortcut; a larger file is no record.
  static constexpr std::uint64_t kMaxFileSize = 64 * 1024;

  struct Entry {
    std::string library;  // the library the shortcut makes active
    std::string path;     // the shortcut's file, in the program's form
    bool operator==(const Entry&) const = default;
  };

  ShortcutRecord(fs::FileSystem& files, const std::string& musicFolder);

  // MusicFolder\Molvane\.desktop-shortcuts
  static std::string path(const std::string& musicFolder);

  // The shortcuts the record lists: none when there is no record; nothing (and why, in words
  // for the user) when something is there that is no record.
  struct Reading {
    std::vector<Entry> entries;
    std::string problem;
    bool ok() const { return problem.empty(); }
  };
  Reading read();

  // Writes the record whole (to a temporary, flushed, renamed over it) and hides it. The
  // libraries root must exist.
  fs::Result write(const std::vector<Entry>& entries);

  // The record's text, and the entries a text lists: none unless the text is exactly what
  // encode writes, each library a name the library scan lists and each path a file's in a
  // folder, no path twice.
  static std::string encode(const std::vector<Entry>& entries);
  static std::optional<std::vector<Entry>> decode(const std::string& text);

private:
  fs::FileSystem& files_;
  std::string path_;
};
