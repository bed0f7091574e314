#include "ITunesPreferences.h"

#include <cstring>

#include "files/Utf8.h"

namespace ITunesPreferences {

namespace {

// An element of the document: its name, its child elements and the character data directly
// inside it, entities decoded.
struct Element {
  std::string name;
  std::vector<Element> children;
  std::string text;
};

// Deeper nesting than this is no preferences file, and would only cost stack.
constexpr int kMaxDepth = 64;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isBlank(const std::string& text) {
  for (char c : text)
    if (!isSpace(c)) return false;
  return true;
}

// A small XML reader for what property lists use: a prolog with declaration, comments and a
// document type, one root element, elements with attributes, character data with the five
// named entities and character references, comments, CDATA sections and processing
// instructions. Anything else, or anything cut short, fails the whole document.
class Reader {
public:
  explicit Reader(const std::string& text) : s_(text) {}

  bool document(Element& root) {
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    if (!misc(true)) return false;
    if (!element(root, 0)) return false;
    if (!misc(false)) return false;
    return pos_ == s_.size();
  }

private:
  bool at(const char* literal) const {
    return s_.compare(pos_, std::strlen(literal), literal) == 0;
  }
  bool skipPast(const char* end) {
    const auto found = s_.find(end, pos_);
    if (found == std::string::npos) return false;
    pos_ = found + std::strlen(end);
    return true;
  }
  void skipSpace() {
    while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
  }

  // Blanks, comments and processing instructions around the root; the document type only
  // before it.
  bool misc(bool prolog) {
    while (true) {
      skipSpace();
      if (at("<?")) {
        if (!skipPast("?>")) return false;
      } else if (at("<!--")) {
        if (!skipPast("-->")) return false;
      } else if (prolog && at("<!DOCTYPE")) {
        if (!doctype()) return false;
      } else {
        return true;
      }
    }
  }

  bool doctype() {
    char quote = 0;
    int brackets = 0;
    for (pos_ += 9; pos_ < s_.size(); ++pos_) {
      const char c = s_[pos_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets == 0) {
        ++pos_;
        return true;
      }
    }
    return false;
  }

  static bool nameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
  }
  static bool nameChar(char c) {
    return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  bool name(std::string& out) {
    if (pos_ >= s_.size() || !nameStart(s_[pos_])) return false;
    const std::size_t start = pos_;
    while (pos_ < s_.size() && nameChar(s_[pos_])) ++pos_;
    out = s_.substr(start, pos_ - start);
    return true;
  }

  // After an element's name: its attributes, read and passed over, up to ">" or "/>".
  bool attributes(bool& empty) {
    while (true) {
      const std::size_t before = pos_;
      skipSpace();
      if (at("/>")) {
        pos_ += 2;
        empty = true;
        return true;
      }
      if (at(">")) {
        ++pos_;
        empty = false;
        return true;
      }
      std::string attribute;
      if (pos_ == before || !name(attribute)) return false;
      skipSpace();
      if (!at("=")) return false;
      ++pos_;
      skipSpace();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return false;
      const auto end = s_.find(s_[pos_], pos_ + 1);
      if (end == std::string::npos || s_.find('<', pos_) < end) return false;
      pos_ = end + 1;
    }
  }

  bool reference(std::string& out) {
    const auto end = s_.find(';', pos_);
    if (end == std::string::npos || end - pos_ > 12) return false;
    const std::string entity = s_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    if (entity == "amp") out += '&';
    else if (entity == "lt") out += '<';
    else if (entity == "gt") out += '>';
    else if (entity == "quot") out += '"';
    else if (entity == "apos") out += '\'';
    else if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x';
      const std::string digits = entity.substr(hex ? 2 : 1);
      if (digits.empty()) return false;
      char32_t code = 0;
      for (char d : digits) {
        int v;
        if (d >= '0' && d <= '9') v = d - '0';
        else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        else return false;
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(v);
        if (code > 0x10FFFF) return false;
      }
      if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
      fs::appendUtf8(out, code);
    } else {
      return false;
    }
    return true;
  }

  bool element(Element& out, int depth) {
    if (depth > kMaxDepth || !at("<")) return false;
    ++pos_;
    if (!name(out.name)) return false;
    bool empty = false;
    if (!attributes(empty)) return false;
    if (empty) return true;
    while (pos_ < s_.size()) {
      if (at("</")) {
        pos_ += 2;
        std::string closing;
        if (!name(closing) || closing != out.name) return false;
        skipSpace();
        if (!at(">")) return false;
        ++pos_;
        return true;
      }
      if (at("<!--")) {
        if (!skipPast("-->")) return false;
      } else if (at("<![CDATA[")) {
        const auto end = s_.find("]]>", pos_);
        if (end == std::string::npos) return false;
        out.text += s_.substr(pos_ + 9, end - pos_ - 9);
        pos_ = end + 3;
      } else if (at("<?")) {
        if (!skipPast("?>")) return false;
      } else if (at("<")) {
        out.children.emplace_back();
        if (!element(out.children.back(), depth + 1)) return false;
      } else if (at("&")) {
        if (!reference(out.text)) return false;
      } else {
        out.text += s_[pos_++];
      }
    }
    return false;  // cut short before the closing tag
  }

  const std::string& s_;
  std::size_t pos_ = 0;
};

// The value that a property list dictionary holds under the key; none when the dictionary is
// not one (keys and values out of turn, text between them) or lacks the key.
const Element* valueOf(const Element& dict, const std::string& key) {
  if (dict.name != "dict" || !isBlank(dict.text) || dict.children.size() % 2 != 0)
    return nullptr;
  const Element* found = nullptr;
  for (std::size_t i = 0; i < dict.children.size(); i += 2) {
    const Element& k = dict.children[i];
    if (k.name != "key" || !k.children.empty()) return nullptr;
    if (!found && k.text == key) found = &dict.children[i + 1];
  }
  return found;
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 as property lists write it: in lines of any length, padded with "=".
bool base64Decode(const std::string& text, std::string& bytes) {
  std::string digits;
  for (char c : text)
    if (!isSpace(c)) digits += c;
  if (digits.size() % 4 != 0) return false;
  std::size_t padding = 0;
  while (padding < 2 && padding < digits.size() && digits[digits.size() - 1 - padding] == '=')
    ++padding;
  bytes.clear();
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < digits.size() - padding; ++i) {
    const int v = base64Value(digits[i]);
    if (v < 0) return false;
    group = (group << 6) | static_cast<std::uint32_t>(v);
    if (i % 4 == 3) {
      bytes += static_cast<char>(group >> 16);
      bytes += static_cast<char>(group >> 8);
      bytes += static_cast<char>(group);
      group = 0;
    }
  }
  const std::size_t rest = (digits.size() - padding) % 4;
  if (rest == 1) return false;
  if (rest == 2) bytes += static_cast<char>(group >> 4);
  if (rest == 3) {
    bytes += static_cast<char>(group >> 10);
    bytes += static_cast<char>(group >> 2);
  }
  return true;
}

std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// "C:\x" reached through a folder of drive links: drives + "\c:\x", each name that is not
// there as written taken as stored when one differs from it only in case, as Wine finds the
// names of a Windows path. Empty for a path on no drive letter (a network path), which such a
// folder cannot reach.
std::string onDrives(const std::string& path, const std::string& drives, fs::FileSystem& files) {
  const bool letter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') ||
                                           (path[0] >= 'a' && path[0] <= 'z'));
  if (!letter || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) return {};
  std::string mapped = drives + "\\";
  mapped += static_cast<char>(path[0] | 0x20);
  mapped += ':';
  bool found = true;  // every name so far is there
  for (std::size_t begin = 3; begin <= path.size();) {
    std::size_t end = path.find_first_of("\\/", begin);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(begin, end - begin);
    begin = end + 1;
    if (name.empty()) continue;
    std::string next = mapped + "\\" + name;
    if (found && files.kindOf(next) == fs::EntryKind::Missing) {
      found = false;
      const std::string wanted = upperAscii(name);
      for (const fs::DirEntry& entry : files.findEntries(mapped + "\\*.*")) {
        if (entry.name != "." && entry.name != ".." && upperAscii(entry.name) == wanted) {
          next = mapped + "\\" + entry.name;
          found = true;
          break;
        }
      }
    }
    mapped = next;
  }
  return mapped;
}

}  // namespace

std::optional<std::u16string> libraryXmlLocation(const std::string& text) {
  if (text.size() > kMaxFileSize || text.compare(0, 6, "bplist") == 0) return std::nullopt;
  Element root;
  if (!Reader(text).document(root)) return std::nullopt;
  if (root.name != "plist" || root.children.size() != 1 || !isBlank(root.text))
    return std::nullopt;
  const Element* preferences = valueOf(root.children.front(), "User Preferences");
  if (!preferences) return std::nullopt;
  const Element* location = valueOf(*preferences, "iTunes Library XML Location:1");
  if (!location || location->name != "data" || !location->children.empty())
    return std::nullopt;
  std::string bytes;
  if (!base64Decode(location->text, bytes) || bytes.size() % 2 != 0) return std::nullopt;
  std::u16string path;
  for (std::size_t i = 0; i < bytes.size(); i += 2)
    path += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  while (!path.empty() && path.back() == u'\0') path.pop_back();
  if (path.empty() || path.find(u'\0') != std::u16string::npos) return std::nullopt;
  return path;
}

std::optional<LibraryFolder> libraryFolder(const std::vector<ITunesPreferenceFile>& places,
                                           fs::FileSystem& files) {
  for (const ITunesPreferenceFile& place : places) {
    if (place.file.empty()) continue;
    const fs::EntryKind kind = files.kindOf(place.file);
    if (kind == fs::EntryKind::Missing) continue;
    if (kind != fs::EntryKind::File || files.fileSize(place.file) > kMaxFileSize)
      return std::nullopt;
    std::string text;
    if (!files.readFile(place.file, text)) return std::nullopt;
    const std::optional<std::u16string> location = libraryXmlLocation(text);
    if (!location) return std::nullopt;
    const std::string path = files.nameFromUtf16(*location);
    const auto separator = path.find_last_of("\\/");
    if (separator == std::string::npos || separator == 0) return std::nullopt;
    LibraryFolder folder;
    folder.named = path.substr(0, separator);
    folder.reached = place.drives.empty() ? folder.named : onDrives(folder.named, place.drives, files);
    if (folder.reached.empty()) return std::nullopt;
    return folder;
  }
  return std::nullopt;
}

}  // namespace ITunesPreferences
