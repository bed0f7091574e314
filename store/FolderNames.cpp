#include "FolderNames.h"

namespace FolderNames {

std::string comparable(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i] == '/' ? '\\' : path[i];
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

}  // namespace FolderNames
