#pragma once

#include <cstdint>
#include <string>

#include "files/FileSystem.h"

// What an "iTunes Library.itl" says of itself in its header, which iTunes writes at its start:
// the letters "hdfm", the header's length, the file's length, the library format's version, and
// the version of iTunes that saved it. Only the header is read; what follows it is iTunes' own.
struct LibraryHeader {
  bool whole = false;
  // The version of iTunes that saved the library, e.g. "12.13.2.3"; empty when damaged.
  std::string version;
  // Why a damaged file is damaged, in words that follow "damaged: ", e.g. "it is empty".
  std::string damage;
  // The file's size, as read with its header.
  std::uint64_t size = 0;
  // The file could not be read at all (another program holds it, rights): damaged as far as
  // anyone can tell, but a copy of it fails too and says why, so nothing need be asked first.
  bool unreadable = false;

  // The most bytes the header's fields reach: 17 bytes of fields and a version of at most 255.
  static constexpr std::size_t kMostRead = 17 + 255;

  // The verdict on a file of `size` bytes that begins with `start` (at least the first
  // kMostRead bytes, or all of a shorter file).
  static LibraryHeader judge(const std::string& start, std::uint64_t size);
  // Reads the header of the file at path; a file that cannot be read is judged damaged and
  // unreadable, with the system's reason.
  static LibraryHeader read(fs::FileSystem& files, const std::string& path);
};

// A count as the messages show it: digits in groups of three, e.g. "48,118,272".
std::string groupedCount(std::uint64_t count);
