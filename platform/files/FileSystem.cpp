#include "FileSystem.h"

#include "Utf8.h"

namespace fs {

// A name against the mask that ends a search path, as FindFirstFile takes one: "*" stands for
// any run of characters, "?" for one, letters match without regard to case, and "*.*" matches
// every name, with a dot or without.
bool matchesSearchMask(const std::string& name, const std::string& mask) {
  if (mask == "*.*" || mask == "*") return true;
  auto same = [](char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(a) == lower(b);
  };
  std::size_t n = 0, m = 0, starAt = std::string::npos, resumeAt = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starAt = m++;
      resumeAt = n;
    } else if (m < mask.size() && (mask[m] == '?' || same(mask[m], name[n]))) {
      ++m;
      ++n;
    } else if (starAt != std::string::npos) {
      m = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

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

namespace fs {

Result FileSystem::readStart(const std::string& path, std::size_t most, std::string& data,
                             std::uint64_t& size) {
  std::string whole;
  if (Result r = readFile(path, whole); !r) return r;
  size = whole.size();
  if (whole.size() > most) whole.resize(most);
  data = std::move(whole);
  return Result::success();
}

}  // namespace fs
