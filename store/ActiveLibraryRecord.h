#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/FileSystem.h"

// Which library this user's iTunes folder holds: a small hidden file in the user's libraries
// root, written with every change of it. "Library Name" is one value below HKEY_LOCAL_MACHINE
// for every user of the machine, so another user's switch changes it; each user's record says
// what their own iTunes folder holds, and the setting is believed only where no record is yet.
class ActiveLibraryRecord {
public:
  // No scan lists a name beginning with ".", and the start-up sweep, which removes the
  // program's temporaries (fs::kTemporaryPrefix), passes over this one.
  static constexpr const char* kFileName = ".active-library";
  // A record is a few dozen bytes; a larger file is no record.
  static constexpr std::uint64_t kMaxFileSize = 4096;

  ActiveLibraryRecord(fs::FileSystem& files, const std::string& musicFolder);

  // MusicFolder\Molvane\.active-library
  static std::string path(const std::string& musicFolder);

  enum class State {
    Missing,     // no record: the user never switched with a program that keeps one
    Named,       // the record names a library (which may no longer exist)
    Unreadable,  // something is there that cannot be read, or is no record: nothing is known
  };
  struct Reading {
    State state = State::Missing;
    std::string library;  // when Named
  };
  Reading read();

  // Writes the record whole (to a temporary, flushed, renamed over it) and hides it. The
  // libraries root must exist.
  fs::Result write(const std::string& library);

  // The record's text, and the library a text names: none unless the text is exactly what
  // encode writes for a name that the library scan would list.
  static std::string encode(const std::string& library);
  static std::optional<std::string> decode(const std::string& text);

private:
  fs::FileSystem& files_;
  std::string path_;
};
