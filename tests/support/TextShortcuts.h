#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/FileSystem.h"
#include "shell/DesktopShortcuts.h"

// Shortcuts as small text files written whole through a file system (which a test may make fail
// or crash): "<title>.shortcut" holding the title and the arguments, a line each. `failure`,
// when set, makes every shortcut fail with it.
class TextShortcuts : public DesktopShortcuts {
public:
  TextShortcuts(fs::FileSystem& files, std::string desktop)
      : files_(files), desktop_(std::move(desktop)) {}

  std::string folder() override { return desktop_; }
  std::string fileName(const std::string& title) override { return title + ".shortcut"; }
  fs::Result make(const std::string& path, const Shortcut& shortcut) override {
    if (!failure.empty()) return {fs::Error::AccessDenied, failure};
    made.push_back(path);
    return files_.writeFile(path, text(shortcut.title, shortcut.arguments));
  }

  // A file of the form text() writes: its lines after the title. (These shortcuts name no
  // program: every one is this program's.)
  std::optional<std::vector<std::string>> argumentsOf(const std::string& path) override {
    std::string text;
    if (files_.kindOf(path) != fs::EntryKind::File || !files_.readFile(path, text) ||
        text.empty() || text.back() != '\n')
      return std::nullopt;
    std::vector<std::string> lines;
    for (std::size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos;
         begin = end + 1)
      lines.push_back(text.substr(begin, end - begin));
    lines.erase(lines.begin());
    return lines;
  }

  // What a shortcut's file holds.
  static std::string text(const std::string& title, const std::vector<std::string>& arguments) {
    std::string out = title + "\n";
    for (const std::string& a : arguments) out += a + "\n";
    return out;
  }

  std::string failure;
  std::vector<std::string> made;  // every path made, in order

private:
  fs::FileSystem& files_;
  std::string desktop_;
};
