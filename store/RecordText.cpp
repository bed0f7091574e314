/*
 * Escapes and restores the four characters that would break a record line or field, and splits a
 * line into fields. unescape accepts only the exact upper-case forms that escape writes, so "%0a"
 * fails.
 */
#include "RecordText.h"

namespace RecordText {

std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\t': out += "%09"; break;
      case '\n': out += "%0A"; break;
      case '\r': out += "%0D"; break;
      default: out += c;
    }
  }
  return out;
}

bool unescape(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A "%" needs two more characters after it, so text ending in "ab%2" fails.
    if (i + 2 >= text.size()) return false;
    const std::string hex = text.substr(i + 1, 2);
    if (hex == "25") out += '%';
    else if (hex == "09") out += '\t';
    else if (hex == "0A") out += '\n';
    else if (hex == "0D") out += '\r';
    else return false;
    i += 2;
  }
  return true;
}

// Every separator yields a part, so "" gives one empty part and "a\tb\t" gives "a", "b" and "".
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

}  // namespace RecordText
