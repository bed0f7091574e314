#include "HiveFormat.h"

#include <algorithm>
#include <utility>

#include "RegistryBackend.h"

namespace HiveFormat {

namespace {

// ASCII letters only, whatever the locale: names must compare the same on every system.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trim(std::string_view s) { return trimRight(trimLeft(s)); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Up to maxDigits hex digits, the whole of s; false when s is anything else.
bool parseHexNumber(std::string_view s, std::size_t maxDigits, std::uint32_t& out) {
  if (s.empty() || s.size() > maxDigits) return false;
  std::uint32_t value = 0;
  for (char c : s) {
    int d = hexDigit(c);
    if (d < 0) return false;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  out = value;
  return true;
}

const char kHexDigits[] = "0123456789abcdef";

void appendHex(std::string& out, std::uint32_t value, int minDigits) {
  std::string digits;
  do {
    digits.insert(digits.begin(), kHexDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
  out += digits;
}

// A line of the text with its number, its line end (LF or CRLF) removed.
struct Line {
  int number = 0;
  std::string_view text;
};

// The text's lines, one at a time. Each line is checked as it is read: a hive is text, so a zero
// byte or a CR that does not end its line has no place in it (and could then never be written
// back).
class LineReader {
public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  bool next(Line& line) {
    if (done_ || rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    std::string_view text = rest_.substr(0, end);
    if (end == std::string_view::npos)
      done_ = true;
    else
      rest_.remove_prefix(end + 1);
    ++number_;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (const std::size_t bad = text.find_first_of(std::string_view("\r\0", 2));
        bad != std::string_view::npos) {
      if (text[bad] == '\0') throw ParseError(number_, "a zero byte, where a hive holds text only");
      throw ParseError(number_,
                       "a carriage return (CR) that does not end the line; lines end in "
                       "LF or CR LF");
    }
    line = {number_, text};
    return true;
  }

private:
  std::string_view rest_;
  int number_ = 0;
  bool done_ = false;
};

// How many lines begin with "[": the keys a text holds, or a few more. Counted only so far that
// a text that fails early cannot make the reader set aside more than a few megabytes.
std::size_t keyLinesIn(std::string_view text) {
  constexpr std::size_t kMost = std::size_t{1} << 17;
  std::size_t count = 0;
  for (std::size_t at = text.find("\n["); at != std::string_view::npos;
       at = text.find("\n[", at + 2))
    if (++count == kMost) break;
  return count;
}

const char* const kVersion5Header = "Windows Registry Editor Version 5.00";
const char* const kVersion5Reason =
    "the file is in regedit's \"Windows Registry Editor Version 5.00\" form, which Molvane does "
    "not read; Molvane reads the REGEDIT4 form, which regedit writes when the export is saved as "
    "\"Win9x/NT4 Registration Files (*.reg)\"";

// The first line of UTF-16 text, as far as it is ASCII.
std::string utf16FirstLine(std::string_view text, bool littleEndian) {
  std::string line;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const char low = littleEndian ? text[i] : text[i + 1];
    const char high = littleEndian ? text[i + 1] : text[i];
    if (high != 0 || low == '\r' || low == '\n' || low == 0) break;
    line += low;
  }
  return line;
}

// Texts that are not 8-bit text at all, refused before they are read line by line.
void refuseOtherEncodings(std::string_view text) {
  if (text.empty()) throw ParseError(1, "the file is empty");
  if (text.find_first_not_of('\0') == std::string_view::npos)
    throw ParseError(1, "the file holds nothing but zero bytes");
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    throw ParseError(1,
                     "the file begins with a UTF-8 byte order mark; a hive is 8-bit text "
                     "without one");
  const bool bomLittle = text.substr(0, 2) == "\xFF\xFE";
  const bool bomBig = text.substr(0, 2) == "\xFE\xFF";
  // Without a mark: two ASCII characters, each with a zero byte beside it.
  const bool bare = text.size() >= 4;
  const bool bareLittle = bare && text[0] != 0 && text[1] == 0 && text[2] != 0 && text[3] == 0;
  const bool bareBig = bare && text[0] == 0 && text[1] != 0 && text[2] == 0 && text[3] != 0;
  if (bomLittle || bomBig || bareLittle || bareBig) {
    const bool little = bomLittle || (!bomBig && bareLittle);
    const std::string first = utf16FirstLine(text.substr(bomLittle || bomBig ? 2 : 0), little);
    if (first.rfind(kVersion5Header, 0) == 0) throw ParseError(1, kVersion5Reason);
    throw ParseError(1, "the file is UTF-16 text; a hive is 8-bit REGEDIT4 text");
  }
}

// A quoted text starting at s[0] == '"'. \\ and \" stand for \ and "; any other backslash is
// kept as it is, as regedit does. Answers the text and moves s past the closing quote.
bool parseQuoted(std::string_view& s, std::string& out) {
  out.clear();
  std::size_t i = 1;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out += s[i + 1];
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  return false;
}

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && sameName(s.substr(0, prefix.size()), prefix);
}

// A REG_SZ can be written as "text" only when reading the text back gives the same bytes: one
// terminating zero at the end and no other zero, and no line break inside.
bool textIsFaithful(const std::vector<std::uint8_t>& data) {
  if (data.empty() || data.back() != 0) return false;
  return std::none_of(data.begin(), data.end() - 1,
                      [](std::uint8_t b) { return b == 0 || b == '\r' || b == '\n'; });
}

class Parser {
public:
  explicit Parser(std::string_view text) : lines_(text), keyLines_(keyLinesIn(text)) {}

  Hive run() {
    Line line;
    const std::string_view header = lines_.next(line) ? trimRight(line.text) : std::string_view();
    if (header.rfind(kVersion5Header, 0) == 0) throw ParseError(1, kVersion5Reason);
    if (header != "REGEDIT4") throw ParseError(1, "the first line is not REGEDIT4");
    hive_.reserve(keyLines_);
    while (lines_.next(line)) {
      std::string_view s = trimLeft(line.text);
      if (s.empty() || s.front() == ';') continue;
      if (s.front() == '[') {
        keyLine(line.number, s);
      } else if (s.front() == '"' || s.front() == '@') {
        valueLine(line.number, s);
      } else {
        throw ParseError(line.number, "expected a [key] line, a value or a comment");
      }
    }
    return std::move(hive_);
  }

private:
  void keyLine(int number, std::string_view s) {
    std::size_t close = s.rfind(']');
    if (close == std::string_view::npos) throw ParseError(number, "a key line without ']'");
    if (!trim(s.substr(close + 1)).empty())
      throw ParseError(number, "text after the ']' of a key line");
    std::string_view path = s.substr(1, close - 1);
    if (const std::string problem = keyPathProblem(path); !problem.empty())
      throw ParseError(number, problem);
    const Key& key = hive_.add(path, number);
    current_ = static_cast<std::size_t>(&key - hive_.keys().data());
    haveKey_ = true;
  }

  void valueLine(int number, std::string_view s) {
    if (!haveKey_) throw ParseError(number, "a value before any [key] line");
    std::string name;
    if (s.front() == '@') {
      s.remove_prefix(1);
    } else if (!parseQuoted(s, name)) {
      throw ParseError(number, "a value name without its closing quote");
    }
    s = trimLeft(s);
    if (s.empty() || s.front() != '=') throw ParseError(number, "expected '=' after the value name");
    s = trimLeft(s.substr(1));

    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (!s.empty() && s.front() == '"') {
      std::string text;
      if (!parseQuoted(s, text)) throw ParseError(number, "a text without its closing quote");
      if (!trim(s).empty()) throw ParseError(number, "text after the closing quote");
      type = reg::kSz;
      data.assign(text.begin(), text.end());
      data.push_back(0);
    } else if (startsWithNoCase(s, "dword:")) {
      std::uint32_t value = 0;
      if (!parseHexNumber(trim(s.substr(6)), 8, value))
        throw ParseError(number, "dword: needs up to 8 hex digits");
      type = reg::kDword;
      for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    } else if (startsWithNoCase(s, "hex:")) {
      type = reg::kBinary;
      data = hexData(number, s.substr(4));
    } else if (startsWithNoCase(s, "hex(")) {
      std::size_t close = s.find("):");
      if (close == std::string_view::npos || !parseHexNumber(s.substr(4, close - 4), 8, type))
        throw ParseError(number, "hex(N): needs a hex type number");
      data = hexData(number, s.substr(close + 2));
    } else if (!s.empty() && s.front() == '-') {
      throw ParseError(number, "deleting a value is not supported");
    } else {
      throw ParseError(number, "expected \"text\", dword: or hex data");
    }
    hive_.keyAt(current_).set(name, type, std::move(data));
  }

  // Comma-separated byte pairs, continued on the next lines while a line ends in "\".
  std::vector<std::uint8_t> hexData(int number, std::string_view first) {
    // The pieces joined into one list, with where each line's piece starts in it.
    std::string list;
    std::vector<std::pair<std::size_t, int>> starts;
    std::string_view s = trimRight(first);
    while (!s.empty() && s.back() == '\\') {
      starts.push_back({list.size(), number});
      list += s.substr(0, s.size() - 1);
      Line next;
      if (!lines_.next(next))
        throw ParseError(number, "hex data continued past the end of the file");
      number = next.number;
      s = trimRight(next.text);
    }
    starts.push_back({list.size(), number});
    list += s;

    // Items are read front to back, so the line of each is found by moving on, not searching.
    std::size_t piece = 0;
    auto lineAt = [&](std::size_t offset) {
      while (piece + 1 < starts.size() && starts[piece + 1].first <= offset) ++piece;
      return starts[piece].second;
    };

    std::vector<std::uint8_t> data;
    if (trim(list).empty()) return data;
    std::size_t at = 0;
    while (true) {
      const std::size_t comma = list.find(',', at);
      const std::string_view item = trim(std::string_view(list).substr(at, comma - at));
      const bool last = comma == std::string::npos;
      if (item.empty()) {
        // A comma that ends the data is tolerated; an empty item between commas is not.
        if (!last || data.empty()) throw ParseError(lineAt(at), "an empty item in hex data");
      } else {
        std::uint32_t byte = 0;
        if (!parseHexNumber(item, 2, byte))
          throw ParseError(lineAt(at), "'" + std::string(item) + "' is not a hex byte");
        data.push_back(static_cast<std::uint8_t>(byte));
      }
      if (last) break;
      at = comma + 1;
    }
    return data;
  }

  LineReader lines_;
  std::size_t keyLines_;
  Hive hive_;
  std::size_t current_ = 0;
  bool haveKey_ = false;
};

}  // namespace

ParseError::ParseError(int line, const std::string& reason)
    : std::runtime_error("line " + std::to_string(line) + ": " + reason),
      line_(line),
      reason_(reason) {}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool isAtOrBelow(std::string_view path, std::string_view ancestor) {
  if (path.size() < ancestor.size() || !sameName(path.substr(0, ancestor.size()), ancestor))
    return false;
  return path.size() == ancestor.size() || path[ancestor.size()] == '\\';
}

namespace {

// A key holding more values than this finds them through its index.
constexpr std::size_t kIndexedValues = 8;

}  // namespace

Key::Key(std::string path, int line) : path_(std::move(path)), line_(line) {}

std::size_t NameHash::operator()(std::string_view name) const {
  // FNV-1a over the lower-case spelling.
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(lower(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

Value* Key::find(std::string_view name) {
  if (byName_.empty()) {
    for (Value& v : values_)
      if (sameName(v.name, name)) return &v;
    return nullptr;
  }
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &values_[it->second];
}

const Value* Key::find(std::string_view name) const { return const_cast<Key*>(this)->find(name); }

void Key::set(std::string_view name, std::uint32_t type, std::vector<std::uint8_t> data) {
  if (Value* v = find(name)) {
    v->type = type;
    v->data = std::move(data);
    return;
  }
  values_.push_back(Value{std::string(name), type, std::move(data)});
  if (!byName_.empty()) {
    byName_.emplace(values_.back().name, values_.size() - 1);
  } else if (values_.size() > kIndexedValues) {
    for (std::size_t i = 0; i < values_.size(); ++i) byName_.emplace(values_[i].name, i);
  }
}

bool Key::operator==(const Key& other) const {
  return path_ == other.path_ && values_ == other.values_;
}

void Hive::index(std::size_t position) {
  const auto [known, added] = paths_.try_emplace(keys_[position].path(), position);
  if (!added) {
    known->second = position;
    return;
  }
  indexLevelsAbove(keys_[position].path());
}

void Hive::indexLevelsAbove(std::string_view path) {
  // Up to the first level already known: the levels above that one are known too.
  for (std::size_t at = path.rfind('\\'); at != std::string::npos && at > 0;
       at = path.rfind('\\', at - 1)) {
    const std::string_view level = path.substr(0, at);
    // Keys come in order in an export, so most often the level is that of the key before.
    if (level == lastLevel_) break;
    const bool isNew = paths_.emplace(std::string(level), kNoLine).second;
    if (at == path.rfind('\\')) lastLevel_ = level;
    if (!isNew) break;
  }
}

Key* Hive::find(std::string_view path) {
  auto it = paths_.find(path);
  return it == paths_.end() || it->second == kNoLine ? nullptr : &keys_[it->second];
}

const Key* Hive::find(std::string_view path) const { return const_cast<Hive*>(this)->find(path); }

bool Hive::exists(std::string_view path) const { return paths_.find(path) != paths_.end(); }

Key& Hive::add(std::string_view path, int line) {
  // One search finds the key, or makes its entry; reading a hive adds far more keys than it
  // names again.
  const auto [entry, isNew] = paths_.emplace(std::string(path), kNoLine);
  if (!isNew && entry->second != kNoLine) return keys_[entry->second];
  keys_.emplace_back(std::string(path), line);
  entry->second = keys_.size() - 1;
  // A path known already was known as the level above another key, with the levels above it.
  if (isNew) indexLevelsAbove(path);
  return keys_.back();
}

Key& Hive::ensure(std::string_view path) {
  // Every level below the root gets its own [path] line, as in an export.
  std::size_t at = path.find('\\');
  while (at != std::string_view::npos) {
    at = path.find('\\', at + 1);
    add(path.substr(0, at));
  }
  return add(path);
}

void Hive::remove(std::string_view path) {
  std::erase_if(keys_, [&](const Key& k) { return isAtOrBelow(k.path(), path); });
  paths_.clear();
  lastLevel_.clear();
  for (std::size_t i = 0; i < keys_.size(); ++i) index(i);
}

void Hive::reserve(std::size_t keys) {
  keys_.reserve(keys);
  paths_.reserve(keys + keys / 4);
}

std::string keyPathProblem(std::string_view path) {
  if (path.empty()) return "an empty key path";
  if (path.front() == '-') return "a key path beginning with \"-\", which deletes the key";
  if (path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string_view::npos)
    return "a key path with an empty name in it";
  if (path.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return "a key path with a line break or a zero byte in it";
  return {};
}

std::string valueNameProblem(std::string_view name) {
  if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return "a value name with a line break or a zero byte in it";
  return {};
}

Hive parse(std::string_view text) {
  refuseOtherEncodings(text);
  return Parser(text).run();
}

std::string write(const Hive& hive) {
  const char* const eol = "\r\n";
  std::string out = "REGEDIT4";
  out += eol;
  out += eol;
  for (const Key& key : hive.keys()) {
    if (const std::string problem = keyPathProblem(key.path()); !problem.empty())
      throw std::invalid_argument(problem);
    out += '[';
    out += key.path();
    out += ']';
    out += eol;
    for (const Value& value : key.values()) {
      if (const std::string problem = valueNameProblem(value.name); !problem.empty())
        throw std::invalid_argument(problem);
      const std::size_t lineStart = out.size();
      if (value.name.empty())
        out += '@';
      else
        appendQuoted(out, value.name);
      out += '=';
      if (value.type == reg::kSz && textIsFaithful(value.data)) {
        appendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                           value.data.size() - 1));
      } else if (value.type == reg::kDword && value.data.size() == 4) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | value.data[static_cast<std::size_t>(i)];
        out += "dword:";
        appendHex(out, v, 8);
      } else {
        if (value.type == reg::kBinary) {
          out += "hex:";
        } else {
          out += "hex(";
          appendHex(out, value.type, 1);
          out += "):";
        }
        // Long data continues on the next line after a "\", as regedit wraps it.
        std::size_t column = out.size() - lineStart;
        for (std::size_t i = 0; i < value.data.size(); ++i) {
          const std::size_t width = i + 1 < value.data.size() ? 3 : 2;
          if (i > 0 && column + width > 77) {
            out += '\\';
            out += eol;
            out += "  ";
            column = 2;
          }
          appendHex(out, value.data[i], 2);
          if (width == 3) out += ',';
          column += width;
        }
      }
      out += eol;
    }
    out += eol;
  }
  return out;
}

}  // namespace HiveFormat
