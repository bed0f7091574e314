#include "XdgUserDirs.h"

#include <fstream>
#include <sstream>

namespace {

// The file is a few lines; anything much larger is not one that xdg-user-dirs wrote.
constexpr std::streamsize kMaxFileSize = 64 * 1024;

std::string trimmedLeft(const std::string& line) {
  const auto start = line.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : line.substr(start);
}

// The text between the double quotes, with the shell's backslash escapes undone; false when
// the value is not one quoted string.
bool unquote(const std::string& value, std::string& out) {
  if (value.size() < 2 || value.front() != '"') return false;
  out.clear();
  for (std::size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') return trimmedLeft(value.substr(i + 1)).empty();
    if (c == '\\' && i + 1 < value.size()) {
      out.push_back(value[++i]);
      continue;
    }
    out.push_back(c);
  }
  return false;
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string XdgUserDirs::folderIn(const std::string& text, const std::string& key,
                                  const std::string& home) {
  std::string found;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = trimmedLeft(line);
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value;
    if (!unquote(line.substr(key.size() + 1), value)) continue;
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
      found = withoutTrailingSlashes(home) + value.substr(5);
    else if (!value.empty() && value.front() == '/')
      found = value;
  }
  return found.empty() ? found : withoutTrailingSlashes(found);
}

namespace {

// The file's text; false when it is missing, cannot be read or is larger than one can be.
bool readUserDirs(const std::string& configHome, std::string& text) {
  std::ifstream file(configHome + "/user-dirs.dirs", std::ios::binary);
  if (!file) return false;
  text.assign(static_cast<std::size_t>(kMaxFileSize) + 1, '\0');
  file.read(text.data(), kMaxFileSize + 1);
  if (file.bad() || file.gcount() > kMaxFileSize) return false;
  text.resize(static_cast<std::size_t>(file.gcount()));
  return true;
}

}  // namespace

std::string XdgUserDirs::musicFolder(const std::string& home, const std::string& configHome) {
  const std::string fallback = withoutTrailingSlashes(home) + "/Music";
  std::string text;
  if (!readUserDirs(configHome, text)) return fallback;
  const std::string music = folderIn(text, "XDG_MUSIC_DIR", home);
  if (music.empty()) return fallback;
  // A folder set to the home folder itself is turned off; Wine then links nothing either.
  if (music == withoutTrailingSlashes(home)) return {};
  return music;
}

std::string XdgUserDirs::desktopFolder(const std::string& home, const std::string& configHome) {
  const std::string fallback = withoutTrailingSlashes(home) + "/Desktop";
  std::string text;
  if (!readUserDirs(configHome, text)) return fallback;
  const std::string desktop = folderIn(text, "XDG_DESKTOP_DIR", home);
  return desktop.empty() ? fallback : desktop;
}
