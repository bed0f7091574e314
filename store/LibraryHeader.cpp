/*
 * Decodes the fixed start of an iTunes library file. read takes up to kMostRead bytes and the real
 * size from the file system, then judge checks in turn the magic letters, the recorded length
 * against that size, and the length-prefixed version string. The first problem found comes back as
 * a damaged header with its reason.
 */
#include "LibraryHeader.h"

namespace {

constexpr std::size_t kFieldsEnd = 17;  // where the version string begins

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

LibraryHeader damaged(std::string why) {
  LibraryHeader header;
  header.damage = std::move(why);
  return header;
}

}  // namespace

std::string groupedCount(std::uint64_t count) {
  std::string digits = std::to_string(count);
  // Inserting from the right keeps the earlier positions valid: for "48118272", commas go before
  // index 5 and then 2, giving "48,118,272".
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

LibraryHeader LibraryHeader::judge(const std::string& start, std::uint64_t size) {
  constexpr const char* kHeaderDamaged = "its header is damaged";
  if (size == 0) return damaged("it is empty");
  // Every length below is checked against the bytes really at hand, whatever size says.
  const std::size_t have = start.size();
  if (have < 4 || start.compare(0, 4, "hdfm") != 0)
    return damaged("it is not an iTunes library file");
  if (have < 12) return damaged("it ends inside its header");
  // Bytes 8 to 11 hold the file's length, big-endian, so a cut-short file is told apart from one
  // that grew.
  const std::uint64_t recorded = bigEndian32(start, 8);
  if (recorded > size)
    return damaged("it ends after " + groupedCount(size) + " of its " + groupedCount(recorded) +
                   " bytes");
  if (recorded < size)
    return damaged("it has " + groupedCount(size) + " bytes where its header says " +
                   groupedCount(recorded));
  if (have < kFieldsEnd) return damaged(kHeaderDamaged);
  const std::uint64_t headerLength = bigEndian32(start, 4);
  // Byte 16 is the version's length, so both the header length and the bytes at hand must reach 17
  // plus it.
  const std::size_t n = static_cast<unsigned char>(start[16]);
  if (n == 0 || headerLength < kFieldsEnd + n || headerLength > size || have < kFieldsEnd + n)
    return damaged(kHeaderDamaged);
  std::string version = start.substr(kFieldsEnd, n);
  for (const char c : version)
    if (c < 0x20 || c > 0x7E) return damaged(kHeaderDamaged);
  LibraryHeader header;
  header.whole = true;
  header.version = std::move(version);
  return header;
}

LibraryHeader LibraryHeader::read(fs::FileSystem& files, const std::string& path) {
  std::string start;
  std::uint64_t size = 0;
  if (const fs::Result r = files.readStart(path, kMostRead, start, size); !r) {
    LibraryHeader header = damaged("it cannot be read (" + r.reason + ")");
    header.unreadable = true;
    return header;
  }
  // The size is kept whatever the verdict.
  LibraryHeader header = judge(start, size);
  header.size = size;
  return header;
}
