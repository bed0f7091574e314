/*
 * Reads Wine's text registry files line by line. defaultText tracks which key each line belongs to
 * by unescaping every "[...]" header and comparing it with the wanted key, then unescapes the
 * first text default found under it. unescape maps escapes to UTF-16 code units, joins surrogate
 * pairs and writes UTF-8 through appendUtf8.
 */
#include "WineRegistryFile.h"

#include <cctype>
#include <fstream>

namespace {

// Writes a unit of at most 0xFFFF as one to three bytes, e.g. 0xE9 as 0xC3 0xA9.
void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

namespace WineRegistryFile {

std::optional<std::string> unescape(const std::string& text, std::size_t* end) {
  std::string out;
  // UTF-16 code units as Wine wrote them; a pair of surrogates makes one character.
  unsigned high = 0;
  // Takes each unit in order; a high surrogate waits for the next unit and is dropped when that
  // one is not a low surrogate.
  auto unit = [&](unsigned u) {
    if (u >= 0xD800 && u < 0xDC00) {
      high = u;
      return;
    }
    if (u >= 0xDC00 && u < 0xE000 && high) {
      // E.g. 0xD83D then 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
      const unsigned code = 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00);
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      appendUtf8(out, u);
    }
    high = 0;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // end points just past the closing quote, where the caller may read on.
      if (end) *end = i + 1;
      return out;
    }
    // A backslash as the last character has nothing to escape and is kept.
    if (c != '\\' || i + 1 == text.size()) {
      unit(static_cast<unsigned char>(c));
      continue;
    }
    const char e = text[++i];
    switch (e) {
      case 'a': unit('\a'); break;
      case 'b': unit('\b'); break;
      case 'e': unit(0x1B); break;
      case 'f': unit('\f'); break;
      case 'n': unit('\n'); break;
      case 'r': unit('\r'); break;
      case 't': unit('\t'); break;
      case 'v': unit('\v'); break;
      case 'x': {
        unsigned code = 0;
        std::size_t digits = 0;
        // At most four hex digits, one UTF-16 unit: "\x263a1" gives 0x263A followed by "1".
        while (digits < 4 && i + 1 < text.size() &&
               std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
          const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(text[++i])));
          code = code * 16 + static_cast<unsigned>(d <= '9' ? d - '0' : d - 'a' + 10);
          ++digits;
        }
        unit(code);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned code = static_cast<unsigned>(e - '0');
          // Three octal digits at most: "\101" gives 65.
          for (int n = 0; n < 2 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7';
               ++n)
            code = code * 8 + static_cast<unsigned>(text[++i] - '0');
          unit(code);
        } else {
          unit(static_cast<unsigned char>(e));  // "\\", "\"" and the like stand for themselves
        }
    }
  }
  return std::nullopt;
}

std::optional<std::string> defaultText(const std::string& file, const std::string& key) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  bool inKey = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // "[Software\\Apple] 1700000000": the name is escaped as a value's text is.
      std::string quoted = line.substr(1);
      // The last "]" ends the name, so a "]" inside the name stays part of it.
      const std::size_t close = quoted.rfind(']');
      if (close == std::string::npos) {
        inKey = false;
        continue;
      }
      // The added quote lets unescape read the name as it reads a value's text.
      quoted = quoted.substr(0, close) + "\"";
      const std::optional<std::string> name = unescape(quoted);
      inKey = name && sameName(*name, key);
      continue;
    }
    if (!inKey) continue;
    std::size_t at = 0;
    // Only plain and str(2) text defaults count; at is the length of the matched prefix, just past
    // its quote.
    if (line.rfind("@=\"", 0) == 0) {
      at = 3;
    } else if (line.rfind("@=str(2):\"", 0) == 0) {
      at = 10;
    } else {
      continue;
    }
    // The first text default under a matching header is the answer.
    return unescape(line.substr(at));
  }
  return std::nullopt;
}

}  // namespace WineRegistryFile
