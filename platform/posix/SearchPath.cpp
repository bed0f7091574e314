/*
 * Walks a colon-separated PATH string one folder at a time and returns the first regular file in
 * it that this process may execute.
 */
#include "SearchPath.h"

#include <sys/stat.h>
#include <unistd.h>

namespace SearchPath {

std::string find(const std::string& searchPath, const std::string& name) {
  std::size_t begin = 0;
  // The "<=" lets the text after the last colon be examined once, even when it is empty, as after
  // a trailing colon.
  while (begin <= searchPath.size()) {
    std::size_t end = searchPath.find(':', begin);
    if (end == std::string::npos) end = searchPath.size();
    const std::string folder = searchPath.substr(begin, end - begin);
    begin = end + 1;
    if (folder.empty() || folder.front() != '/') continue;
    const std::string candidate = folder + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

}  // namespace SearchPath
