#pragma once

#include <ostream>
#include <string>
#include <vector>

// What a search path's mask lists in one folder, as FindFirstFile lists it on Windows; the
// files layer of each system is held to the same table.
struct SearchMaskCase {
  const char* what;
  const char* mask;
  std::vector<std::string> listed;  // in the order of the listing, "." and ".." left out
};

inline void PrintTo(const SearchMaskCase& c, std::ostream* os) { *os << c.what; }

// The folder the cases list: plain files only.
inline const std::vector<std::string> kSearchMaskFolder = {
    ".molvane-1a-2.new", ".Molvane-x.old", ".molvane-journal", "a.b.c", "iTunes Library.itl",
    "molvane-1.new", "notes.txt", "README"};

inline const std::vector<SearchMaskCase> kSearchMaskCases = {
    {"everything", "*.*",
     {".molvane-1a-2.new", ".molvane-journal", ".Molvane-x.old", "a.b.c", "iTunes Library.itl",
      "molvane-1.new", "notes.txt", "README"}},
    {"temporaries without regard to case", ".molvane-*",
     {".molvane-1a-2.new", ".molvane-journal", ".Molvane-x.old"}},
    {"an extension", "*.txt", {"notes.txt"}},
    {"one character", "?otes.txt", {"notes.txt"}},
    {"a star inside", "iTunes*.itl", {"iTunes Library.itl"}},
    {"a whole name in other capitals", "readme", {"README"}},
    {"nothing matches", "nothing*", {}},
};
