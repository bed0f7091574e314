// The header of an "iTunes Library.itl", which iTunes, a cut-short copy or anything else may
// have written: any bytes get a verdict, never a crash; the verdict needs no more than the
// header's bytes; a whole file has a printable version and its recorded length is its size, and
// a damaged one says why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "LibraryHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const LibraryHeader header = LibraryHeader::judge(file, file.size());
  require(header.whole == header.damage.empty(), "a file is whole, or says why it is not");
  require(header.whole != header.version.empty(), "a whole file, and only one, has a version");
  for (const char c : header.version)
    require(c >= 0x20 && c <= 0x7E, "a version is printable ASCII");
  if (header.whole) {
    require(file.compare(0, 4, "hdfm") == 0, "a whole file begins with the letters");
    const std::uint64_t recorded = (std::uint64_t(std::uint8_t(file[8])) << 24) |
                                   (std::uint64_t(std::uint8_t(file[9])) << 16) |
                                   (std::uint64_t(std::uint8_t(file[10])) << 8) |
                                   std::uint64_t(std::uint8_t(file[11]));
    require(recorded == file.size(), "a whole file is as long as it says");
  }
  const LibraryHeader fromStart =
      LibraryHeader::judge(file.substr(0, LibraryHeader::kMostRead), file.size());
  require(fromStart.whole == header.whole && fromStart.version == header.version &&
              fromStart.damage == header.damage,
          "the header's bytes alone give the verdict");
  // The same bytes as the start of a file of any other size: judged without reading past them.
  if (size >= 4) {
    const std::uint64_t claimed = (std::uint64_t(data[0]) << 24) | (std::uint64_t(data[1]) << 40);
    const LibraryHeader other =
        LibraryHeader::judge(file.substr(0, LibraryHeader::kMostRead), claimed);
    require(other.whole == other.damage.empty(), "any size gets a verdict");
  }
  return 0;
}
