#include "ActiveLibraryRecord.h"

#include "LibraryNames.h"
#include "Locations.h"

namespace {

const char* const kHeader = "Molvane active library 1";
const char* const kLibraryLine = "library ";
const char* const kEnd = "end";

const char* const kHexDigits = "0123456789ABCDEF";

// Bytes that would break the line structure, and the escape's own sign. A library name holds
// none of the others' control characters, but a folder made by hand might.
bool isEscaped(unsigned char byte) { return byte < 32 || byte == 127 || byte == '%'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!isEscaped(byte)) {
      out += c;
      continue;
    }
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 15];
  }
  return out;
}

// Only what escape writes: "%" and two upper-case digits of a byte that it escapes.
std::optional<std::string> unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte != '%') {
      if (isEscaped(byte)) return std::nullopt;
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const auto value = static_cast<unsigned char>(high * 16 + low);
    if (!isEscaped(value)) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

// A name the library scan lists, and one that stays inside the libraries root.
bool isLibraryName(const std::string& name) {
  return LibraryNames::isLibraryEntry(name) &&
         name.find_first_of(std::string("\\/\0", 3)) == std::string::npos &&
         name.find_first_not_of(". ") != std::string::npos;
}

}  // namespace

ActiveLibraryRecord::ActiveLibraryRecord(fs::FileSystem& files, const std::string& musicFolder)
    : files_(files), path_(path(musicFolder)) {}

std::string ActiveLibraryRecord::path(const std::string& musicFolder) {
  return Locations::inFolder(Locations::librariesRoot(musicFolder), kFileName);
}

ActiveLibraryRecord::Reading ActiveLibraryRecord::read() {
  Reading reading;
  switch (files_.kindOf(path_)) {
    case fs::EntryKind::Missing:
      return reading;
    case fs::EntryKind::Directory:
      reading.state = State::Unreadable;
      return reading;
    case fs::EntryKind::File:
      break;
  }
  reading.state = State::Unreadable;
  if (files_.fileSize(path_) > kMaxFileSize) return reading;
  std::string text;
  if (!files_.readFile(path_, text)) return reading;
  if (text.size() > kMaxFileSize) return reading;
  if (const std::optional<std::string> library = decode(text)) {
    reading.state = State::Named;
    reading.library = *library;
  }
  return reading;
}

fs::Result ActiveLibraryRecord::write(const std::string& library) {
  if (fs::Result r = files_.writeFile(path_, encode(library)); !r) return r;
  // Where a leading dot hides nothing (Windows), the attribute does; a record left showing is
  // still a record, so this is no reason to fail.
  files_.setHidden(path_);
  return fs::Result::success();
}

std::string ActiveLibraryRecord::encode(const std::string& library) {
  return std::string(kHeader) + "\n" + kLibraryLine + escape(library) + "\n" + kEnd + "\n";
}

std::optional<std::string> ActiveLibraryRecord::decode(const std::string& text) {
  const std::string head = std::string(kHeader) + "\n" + kLibraryLine;
  const std::string tail = std::string("\n") + kEnd + "\n";
  if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
    return std::nullopt;
  // The name lies between; an escaped name holds no line break, so a line more is refused here.
  const std::optional<std::string> library =
      unescape(text.substr(head.size(), text.size() - head.size() - tail.size()));
  if (!library || !isLibraryName(*library)) return std::nullopt;
  return library;
}
