#include "ByteCounts.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
const int kLastUnit = 3;

// The unit a size is shown in: -1 for bytes, then an index of kUnits.
int unitOf(std::uint64_t bytes) {
  if (bytes < 1024) return -1;
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  while (value >= 1024.0 && unit < kLastUnit) {
    value /= 1024.0;
    ++unit;
  }
  return unit;
}

}  // namespace

std::string readableSize(std::uint64_t bytes) {
  const int unit = unitOf(bytes);
  if (unit < 0) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  double value = static_cast<double>(bytes) / 1024.0;
  for (int u = 0; u < unit; ++u) value /= 1024.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string byteCounts(std::uint64_t done, std::uint64_t total) {
  return readableSize(std::min(done, total)) + " of " + readableSize(total);
}

std::vector<std::string> widestByteCounts(std::uint64_t total) {
  // Below its own unit a count's figure rounds up to 1024.0 at most (1023 for bytes); in the
  // total's unit it stays at or below the total's figure, as the done part never passes it.
  const std::string whole = readableSize(total);
  std::vector<std::string> texts;
  const int unit = unitOf(total);
  if (unit >= 0) texts.push_back("1023 bytes of " + whole);
  for (int u = 0; u < unit; ++u)
    texts.push_back(std::string("1024.0 ") + kUnits[u] + " of " + whole);
  // In bytes the done part is plural even where the total is "1 byte".
  texts.push_back(unit < 0 ? std::to_string(total) + " bytes of " + whole : whole + " of " + whole);
  return texts;
}
