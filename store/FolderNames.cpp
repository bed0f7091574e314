/*
 * Normalises path text for comparison the way Windows compares paths, then compares folders first
 * as written and then as the file system resolves them.
 */
#include "FolderNames.h"

#include <utility>

namespace FolderNames {

std::string comparable(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i] == '/' ? '\\' : path[i];
    // The i > 1 test lets the second separator of a leading "\\" through. For example,
    // "c:/Music//iTunes/" becomes "C:\MUSIC\ITUNES".
    if (c == '\\' && !out.empty() && out.back() == '\\' && i > 1) continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out.push_back(c);
  }
  while (out.size() > 1 && out.back() == '\\') out.pop_back();
  return out;
}

bool sameFolder(fs::FileSystem& files, const std::string& a, const std::string& b) {
  const std::string plainA = comparable(a), plainB = comparable(b);
  if (plainA == plainB) return true;
  return comparable(files.resolvedPath(a)) == comparable(files.resolvedPath(b));
}

bool atOrBelow(fs::FileSystem& files, const std::string& path, const std::string& folder) {
  // Both paths are resolved before either pair is compared. The separator test keeps "C:\Music2"
  // from counting as below "C:\Music".
  for (const auto& [p, f] : {std::pair{path, folder},
                             std::pair{files.resolvedPath(path), files.resolvedPath(folder)}}) {
    const std::string a = comparable(p), b = comparable(f);
    if (a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '\\'))
      return true;
  }
  return false;
}

}  // namespace FolderNames
