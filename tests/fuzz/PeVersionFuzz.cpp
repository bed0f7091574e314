// A program's file, which anything may have left where iTunes.exe should be: its version
// resource is read without reading past the file, whatever its fields claim, and a version
// read is four numbers; reading through offsets gives what reading the bytes in memory gives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "files/PeVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const std::string version = PeVersion::fileVersionOf(file);
  if (!version.empty()) {
    int dots = 0;
    for (const char c : version) {
      require(c == '.' || (c >= '0' && c <= '9'), "a version is numbers and dots");
      dots += c == '.';
    }
    require(dots == 3, "a version is four numbers");
  }
  std::uint64_t asked = 0;
  const std::string read = PeVersion::fileVersion([&](std::uint64_t offset, std::size_t count) {
    require(count <= (1u << 20), "no read is larger than a megabyte");
    asked += count;
    return offset < file.size() ? file.substr(offset, count) : std::string();
  });
  require(read == version, "reading by offsets gives the same version");
  require(asked <= (64u << 10), "the reader asks for a few kilobytes at most");
  return 0;
}
