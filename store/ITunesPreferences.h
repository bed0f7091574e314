#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/FileSystem.h"

// Where one edition of iTunes keeps its preferences file, "iTunesPrefs.xml".
struct ITunesPreferenceFile {
  std::string file;  // in the program's form
  // How the Windows paths in it are reached: empty when as they are; otherwise the folder that
  // holds a link per drive letter (a Wine prefix's "dosdevices"), so that "C:\x" is
  // drives + "\c:\x".
  std::string drives;
};

// The library iTunes opens, as its preferences remember it. Holding Shift while iTunes starts
// lets the user choose another library, and iTunes keeps that choice in an XML property list:
// its "User Preferences" dictionary holds "iTunes Library XML Location:1", base64 data of the
// UTF-16LE path of the library's XML file, which lies in the library's folder.
namespace ITunesPreferences {

// A preferences file is a few kilobytes; anything larger than this is not read at all.
inline constexpr std::uint64_t kMaxFileSize = 4u << 20;

// The path of the library's XML file that the file's text names, in UTF-16 code units; none
// when the text is not a well-formed XML property list holding that key as data (a binary
// property list, a truncated or malformed file, the key missing or of another kind).
std::optional<std::u16string> libraryXmlLocation(const std::string& text);

// The folder of the library that iTunes opens.
struct LibraryFolder {
  std::string named;    // as iTunes names it, in the program's 8-bit text
  std::string reached;  // the same folder as the program reaches it (through the drive links)
};

// The folder of the library that iTunes opens, read from the first of the files that exists
// (a later one would belong to an edition no longer in use). None when no file exists, or the
// one found cannot be read, is too large, or names no library that can be reached.
std::optional<LibraryFolder> libraryFolder(const std::vector<ITunesPreferenceFile>& places,
                                           fs::FileSystem& files);

}  // namespace ITunesPreferences
