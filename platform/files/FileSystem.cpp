#include "FileSystem.h"

#include "Utf8.h"

namespace fs {

std::string FileSystem::nameFromUtf16(const std::u16string& name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    char32_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out += '?';  // half of a pair: no character at all
      continue;
    }
    appendUtf8(out, c);
  }
  return out;
}

}  // namespace fs
