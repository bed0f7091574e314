/*
 * Splits a whole command line into the program's name and its arguments by the C run-time
 * library's rules, and joins arguments into a line that split gives back unchanged.
 */
#include "WindowsCommandLine.h"

namespace WindowsCommandLine {

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const auto blank = [&](std::size_t at) { return line[at] == ' ' || line[at] == '\t'; };
  // The program's name: up to the closing quote, or the first blank; backslashes are its own.
  std::string program;
  if (i < line.size() && line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"') program += line[i++];
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !blank(i)) program += line[i++];
  }
  out.push_back(program);
  for (;;) {
    while (i < line.size() && blank(i)) ++i;
    if (i >= line.size()) return out;
    std::string argument;
    bool inQuotes = false;
    // A quote only switches grouping on or off, so a blank inside quotes stays in the argument: a"
    // b"c gives a bc.
    while (i < line.size() && (inQuotes || !blank(i))) {
      if (line[i] == '\\') {
        std::size_t slashes = 0;
        while (i < line.size() && line[i] == '\\') {
          ++slashes;
          ++i;
        }
        // Example: three backslashes then a quote give one backslash and a literal quote; two
        // backslashes then a quote give one backslash, and i stays on the quote, which then
        // switches grouping.
        if (i < line.size() && line[i] == '"') {
          argument.append(slashes / 2, '\\');
          if (slashes % 2) {
            argument += '"';
            ++i;
          }
        } else {
          argument.append(slashes, '\\');
        }
      } else if (line[i] == '"') {
        // Inside quotes, "" gives one literal quote and grouping stays on.
        if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
          argument += '"';
          i += 2;
        } else {
          inQuotes = !inQuotes;
          ++i;
        }
      } else {
        argument += line[i++];
      }
    }
    out.push_back(argument);
  }
}

std::string join(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& a : arguments) {
    if (!line.empty()) line += ' ';
    // An empty argument is quoted too, so that it comes back as "" rather than vanishing.
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
      line += a;
      continue;
    }
    line += '"';
    std::size_t slashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++slashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote itself is escaped.
      line.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
      slashes = 0;
      line += c;
    }
    // Before the closing quote too.
    line.append(slashes * 2, '\\');
    line += '"';
  }
  return line;
}

}  // namespace WindowsCommandLine
