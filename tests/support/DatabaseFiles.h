#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LibraryFiles.h"

// The four database files of a library, as the tests fill and compare folders with them.
inline const std::vector<std::string> kDatabase(LibraryFiles.begin(), LibraryFiles.end());

// The fields of an "iTunes Library.itl" header, each settable to what a damaged file holds.
struct LibraryFileHeader {
  std::string letters = "hdfm";
  std::uint32_t headerLength = 144;
  // The file's length as recorded; none: the length of the bytes built.
  std::optional<std::uint32_t> recordedLength;
  std::uint32_t format = 0x000C0003;
  std::string version = "12.13.2.3";
  // The version string's recorded length; none: its real one.
  std::optional<std::uint8_t> versionLength;

  // The header followed by body, its unused header bytes zero.
  std::string bytes(const std::string& body = {}) const {
    std::string header = letters;
    const auto put32 = [&header](std::uint32_t value) {
      for (int shift = 24; shift >= 0; shift -= 8)
        header.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    put32(headerLength);
    const std::size_t recordAt = header.size();
    put32(0);
    put32(format);
    header.push_back(
        static_cast<char>(versionLength.value_or(static_cast<std::uint8_t>(version.size()))));
    header += version;
    if (header.size() < headerLength) header.resize(headerLength, '\0');
    std::string file = header + body;
    const std::uint32_t length = recordedLength.value_or(static_cast<std::uint32_t>(file.size()));
    for (int i = 0; i < 4; ++i)
      file[recordAt + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
    return file;
  }
};

// A whole library file saved by iTunes version, with text where iTunes' own data would be.
inline std::string libraryFileBytes(const std::string& text,
                                    const std::string& version = "12.13.2.3") {
  LibraryFileHeader header;
  header.version = version;
  return header.bytes(text);
}

// The content a test gives a database file of that name: the library file is a whole one with
// the text after its header, the others are the text itself.
inline std::string databaseFileBytes(const std::string& name, const std::string& text) {
  return name == LibraryFiles[0] ? libraryFileBytes(text) : text;
}
