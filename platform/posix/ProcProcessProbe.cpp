/*
 * Finds processes by executable name by scanning the numeric folders of the proc folder given at
 * construction. find goes through each numbered entry, keeps only those owned by the current user
 * id when asked, and hands each to runs; isRunning is find without the owner filter. runs compares
 * case-insensitively, first with the comm file, then with the base name of each of the first two
 * zero-separated cmdline arguments, so a Wine program shown by its Windows path also matches.
 */
#include "ProcProcessProbe.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

// Goes through unsigned char, because tolower on a negative char is undefined.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The last part of a path in either separator, as Wine shows Windows programs.
std::string baseName(const std::string& path) {
  const auto at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// A file that is missing or can't be read gives an empty string rather than an error.
std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

bool ProcProcessProbe::isRunning(const std::string& executableName) {
  return !find(executableName, false).empty();
}

bool ProcProcessProbe::runs(int pid, const std::string& executableName) const {
  const std::string wanted = lower(executableName);
  const std::string base = proc_ + "/" + std::to_string(pid);
  std::string comm = readWhole(base + "/comm");
  // comm ends in a newline, which would make every comparison fail.
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  if (lower(comm) == wanted) return true;
  // The program and each argument end in a zero byte: Wine puts the Windows program first.
  std::istringstream args(readWhole(base + "/cmdline"));
  std::string arg;
  // For example, a cmdline of "C:\Program Files\iTunes\iTunes.exe" followed by a zero byte gives
  // the base name "iTunes.exe".
  for (int i = 0; i < 2 && std::getline(args, arg, '\0'); ++i)
    if (lower(baseName(arg)) == wanted) return true;
  return false;
}

std::vector<int> ProcProcessProbe::find(const std::string& executableName, bool ownOnly) const {
  std::vector<int> found;
  DIR* dir = opendir(proc_.c_str());
  if (!dir) return found;
  const uid_t me = ::getuid();
  while (const dirent* entry = readdir(dir)) {
    const std::string pid = entry->d_name;
    // Only names of one to nine digits are process numbers, and that length keeps stoi within int
    // range.
    if (pid.empty() || pid.size() > 9 || !std::all_of(pid.begin(), pid.end(), ::isdigit))
      continue;
    if (ownOnly) {
      struct stat st {};
      if (::stat((proc_ + "/" + pid).c_str(), &st) != 0 || st.st_uid != me) continue;
    }
    if (runs(std::stoi(pid), executableName)) found.push_back(std::stoi(pid));
  }
  closedir(dir);
  return found;
}
