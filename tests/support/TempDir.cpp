/*
 * Test helpers on the real disk. TempDir makes a folder under the system temporary folder with a
 * unique, randomly numbered name, and deletes it and everything in it when destroyed. The path
 * functions convert between the system's own form and the program's backslash form. writeText,
 * readText and folderContents set up folders and take snapshots of them to compare.
 */
#include "TempDir.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  // Up to 100 random names are tried. create_directory returns false when the name already exists,
  // so a clash just moves on to the next draw.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("molvane-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // Every call here reports errors through ec instead of throwing, since a destructor must not
  // throw, and those errors are ignored.
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable so they can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::programPath() const { return toProgramPath(path_); }

std::string toProgramPath(const std::filesystem::path& path) {
  std::string s = path.string();
  // Only separators change: "/tmp/a" becomes "\tmp\a".
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

std::string toShownPath(const std::filesystem::path& path) {
#if defined(_WIN32)
  return toProgramPath(path);
#else
  return path.generic_string();
#endif
}

std::string shownForm(const std::string& programPath) {
#if defined(_WIN32)
  return programPath;
#else
  std::string s = programPath;
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
#endif
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << text;
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> folderContents(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  // With no error_code passed, a failing iterator throws, and readText throws for a file it cannot
  // open.
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    out.push_back(e.path().lexically_relative(folder).generic_string() +
                  (e.is_regular_file() ? "=" + readText(e.path()) : "/"));
  std::sort(out.begin(), out.end());
  return out;
}
