#pragma once

#include <filesystem>
#include <string>

#include "DatabaseFiles.h"
#include "TempDir.h"

// What the tests write into a library's database files: text naming the library the file was
// born in (and, when a test tells two versions of it apart, a note), so that a check can tell
// where any copy of it came from. Every test that writes database files for that purpose writes
// them here, so that their content can change in one place. The library file is a whole one,
// its text after iTunes' header (databaseFileBytes).
inline std::string databaseFileContent(const std::string& name, const std::string& bornIn,
                                       const std::string& note = {}) {
  return databaseFileBytes(
      name, name + " born in [" + bornIn + "]" + (note.empty() ? "" : " " + note) + "\n");
}

inline void writeDatabaseFile(const std::filesystem::path& folder, const std::string& name,
                              const std::string& bornIn, const std::string& note = {}) {
  std::filesystem::create_directories(folder);
  writeText(folder / name, databaseFileContent(name, bornIn, note));
}

// The library a content written above was born in; empty for any other content.
inline std::string databaseFileBornIn(const std::string& content) {
  const std::string mark = " born in [";
  const std::size_t at = content.find(mark);
  if (at == std::string::npos) return {};
  const std::size_t from = at + mark.size(), to = content.find(']', from);
  return to == std::string::npos ? std::string() : content.substr(from, to - from);
}
