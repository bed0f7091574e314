#include "PeVersion.h"

#include <algorithm>
#include <vector>

namespace PeVersion {
namespace {

constexpr std::uint32_t kVersionType = 16;  // RT_VERSION
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
// Resource directories nest three deep: type, name, language.
constexpr int kDirectoryLevels = 3;
// More sections or directory entries than any real program has: a file claiming them is not
// read further.
constexpr std::uint32_t kMostSections = 96;
constexpr std::uint32_t kMostEntries = 4096;

// Little-endian fields of bytes read, every access checked against what was read.
struct Bytes {
  std::string data;
  bool has(std::size_t at, std::size_t n) const {
    return at <= data.size() && n <= data.size() - at;
  }
  std::uint32_t u16(std::size_t at) const {
    return static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8);
  }
  std::uint32_t u32(std::size_t at) const {
    return u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
  }
};

struct Section {
  std::uint32_t rva, size, fileOffset, fileSize;
};

class Reader {
public:
  explicit Reader(const ReadAt& read) : read_(read) {}

  std::string version() {
    const Bytes dos = at(0, 64);
    if (!dos.has(0, 64) || dos.data.compare(0, 2, "MZ") != 0) return {};
    const std::uint32_t pe = dos.u32(0x3C);
    const Bytes coff = at(pe, 24);
    if (!coff.has(0, 24) || coff.data.compare(0, 4, std::string("PE\0\0", 4)) != 0) return {};
    const std::uint32_t sectionCount = coff.u16(6);
    const std::uint32_t optionalSize = coff.u16(20);
    if (sectionCount == 0 || sectionCount > kMostSections) return {};
    // Only the fields up to the resource directory's entry are wanted.
    const Bytes optional =
        at(std::uint64_t(pe) + 24, std::min<std::uint32_t>(optionalSize, 112 + 3 * 8));
    if (!optional.has(0, 2)) return {};
    // The data directories begin after the fields of PE32 or of PE32+.
    std::size_t directories = 0;
    if (optional.u16(0) == 0x10B)
      directories = 96;
    else if (optional.u16(0) == 0x20B)
      directories = 112;
    else
      return {};
    if (!optional.has(directories - 4, 4) || optional.u32(directories - 4) < 3) return {};
    const std::size_t resourceEntry = directories + 2 * 8;
    if (!optional.has(resourceEntry, 8)) return {};
    const std::uint32_t resourceRva = optional.u32(resourceEntry);
    if (resourceRva == 0) return {};

    const Bytes table = at(std::uint64_t(pe) + 24 + optionalSize, sectionCount * 40);
    if (!table.has(0, sectionCount * 40)) return {};
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
      const std::size_t s = i * 40;
      sections_.push_back({table.u32(s + 12), std::max(table.u32(s + 8), table.u32(s + 16)),
                           table.u32(s + 20), table.u32(s + 16)});
    }
    const Section* resources = sectionOf(resourceRva);
    if (!resources) return {};
    resources_ = *resources;
    resourceRva_ = resourceRva;

    // Down the tree: the version type, then the first name and the first language.
    std::uint32_t directory = 0;
    for (int level = 0; level < kDirectoryLevels; ++level) {
      std::uint32_t next = 0;
      if (!entry(directory, level == 0, next)) return {};
      const bool subdirectory = (next & 0x80000000u) != 0;
      if (subdirectory != (level < kDirectoryLevels - 1)) return {};
      directory = next & 0x7FFFFFFFu;
    }
    const Bytes dataEntry = inResources(directory, 16);
    if (!dataEntry.has(0, 16)) return {};
    return fixedVersion(dataEntry.u32(0), dataEntry.u32(4));
  }

private:
  Bytes at(std::uint64_t offset, std::size_t count) {
    Bytes b;
    if (count > 0) b.data = read_(offset, count);
    if (b.data.size() > count) b.data.resize(count);
    return b;
  }

  const Section* sectionOf(std::uint32_t rva) const {
    for (const Section& s : sections_)
      if (rva >= s.rva && rva - s.rva < s.size) return &s;
    return nullptr;
  }

  // count bytes at an offset from the start of the resource directory, within its section's
  // bytes in the file.
  Bytes inResources(std::uint32_t offset, std::size_t count) {
    const std::uint64_t rva = std::uint64_t(resourceRva_) + offset;
    if (rva < resources_.rva) return {};
    const std::uint64_t into = rva - resources_.rva;
    if (into > resources_.fileSize || count > resources_.fileSize - into) return {};
    return at(std::uint64_t(resources_.fileOffset) + into, count);
  }

  // The entry of the directory at offset to go down: the version type at the top, the first
  // entry below it. Answers its target (the high bit set for a subdirectory).
  bool entry(std::uint32_t offset, bool top, std::uint32_t& target) {
    const Bytes head = inResources(offset, 16);
    if (!head.has(0, 16)) return false;
    const std::uint32_t named = head.u16(12), ids = head.u16(14);
    if (named + ids == 0 || named + ids > kMostEntries) return false;
    // Below the type, the first entry is taken: a name, then a language.
    const std::uint32_t wanted = top ? named + ids : 1;
    const Bytes entries = inResources(offset + 16, wanted * 8);
    if (!entries.has(0, wanted * 8)) return false;
    if (!top) {
      target = entries.u32(4);
      return true;
    }
    // Named entries come first; the version type is an ID among the rest.
    for (std::uint32_t i = named; i < named + ids; ++i)
      if (entries.u32(i * 8) == kVersionType) {
        target = entries.u32(i * 8 + 4);
        return true;
      }
    return false;
  }

  // VS_VERSIONINFO: its length, its value's length, its type, the key "VS_VERSION_INFO" in
  // UTF-16 with its terminator, padding to four bytes, then VS_FIXEDFILEINFO.
  std::string fixedVersion(std::uint32_t rva, std::uint32_t size) {
    const Section* s = sectionOf(rva);
    if (!s || size < 6) return {};
    const std::uint64_t into = rva - s->rva;
    if (into > s->fileSize || size > s->fileSize - into) return {};
    const Bytes block =
        at(std::uint64_t(s->fileOffset) + into, std::min<std::uint32_t>(size, 4096));
    const std::u16string key = u"VS_VERSION_INFO";
    const std::size_t keyEnd = 6 + (key.size() + 1) * 2;
    if (!block.has(0, keyEnd)) return {};
    for (std::size_t i = 0; i <= key.size(); ++i)
      if (block.u16(6 + 2 * i) != (i < key.size() ? key[i] : 0)) return {};
    const std::size_t fixed = (keyEnd + 3) & ~std::size_t(3);
    if (block.u16(2) < 52 || !block.has(fixed, 52) || block.u32(fixed) != kFixedInfoSignature)
      return {};
    const std::uint32_t ms = block.u32(fixed + 8), ls = block.u32(fixed + 12);
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
           std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
  }

  const ReadAt& read_;
  std::vector<Section> sections_;
  Section resources_{};
  std::uint32_t resourceRva_ = 0;
};

}  // namespace

std::string fileVersion(const ReadAt& read) { return Reader(read).version(); }

std::string fileVersionOf(const std::string& file) {
  return fileVersion([&file](std::uint64_t offset, std::size_t count) {
    return offset < file.size() ? file.substr(offset, count) : std::string();
  });
}

}  // namespace PeVersion
