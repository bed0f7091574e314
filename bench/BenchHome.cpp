/*
 * Prepares a scratch home folder for benchmarks. The constructor creates the hive, music and
 * library folders under the given root. settings writes the library name and three flags into the
 * settings key of a file-backed registry kept in the hive folder, and library makes one named
 * library folder. The free functions fill such a folder: switchLibrary lists seven file names with
 * sizes scaled to a requested total, and writeData writes each file as a seeded stream of
 * pseudo-random bytes. parseCount reads a whole number from command-line text or ends the process.
 */
#include "BenchHome.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "DatabaseFiles.h"
#include "LibraryFiles.h"
#include "Locations.h"
#include "registry/FileHiveRegistry.h"

namespace {

// Any status other than kSuccess becomes an exception naming the step and the status number, so
// callers do no checking of their own.
void check(long status, const char* what) {
  if (status != reg::kSuccess)
    throw std::runtime_error(std::string("registry: ") + what + " failed with " +
                             std::to_string(status));
}

void setValue(reg::Backend& registry, reg::Handle key, const std::string& name, std::uint32_t type,
              std::vector<std::uint8_t> bytes) {
  check(registry.setValue(key, name, type, bytes.data(), static_cast<std::uint32_t>(bytes.size())),
        "setting a value");
}

// Least significant byte first, the byte order of a registry DWORD: 1 becomes {1, 0, 0, 0}.
std::vector<std::uint8_t> dword(std::uint32_t value) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

}  // namespace

// Each path is built from root or music. create_directories makes any missing parents and leaves
// folders that already exist as they are.
BenchHome::BenchHome(std::filesystem::path home)
    : root(std::move(home)),
      hiveFolder(root / ".config" / "molvane" / "registry"),
      music(root / "My Documents" / "My Music"),
      iTunes(music / "iTunes"),
      libraries(music / "Molvane") {
  std::filesystem::create_directories(iTunes);
  std::filesystem::create_directories(libraries);
  std::filesystem::create_directories(hiveFolder);
}

void BenchHome::settings(const std::string& libraryName, bool overwriteLibrary) const {
  FileHiveRegistry registry(hiveFolder.string(), root.string());
  // The key is created before it is opened with full access, so a fresh hive folder gets it too.
  check(registry.createKey(reg::kLocalMachine, Locations::kSettingsKey), "making the key");
  reg::Handle key = reg::kNoKey;
  check(registry.openKey(reg::kLocalMachine, Locations::kSettingsKey, reg::kAllAccess, &key),
        "opening the key");
  // The string value is stored with its terminating zero byte, so "Main" becomes five bytes.
  std::vector<std::uint8_t> name(libraryName.begin(), libraryName.end());
  name.push_back(0);
  setValue(registry, key, "Library Name", reg::kSz, name);
  setValue(registry, key, "First Use", reg::kDword, dword(1));
  setValue(registry, key, "Overwrite Library", reg::kDword, dword(overwriteLibrary ? 1 : 0));
  setValue(registry, key, "Copy Content", reg::kDword, dword(0));
  registry.closeKey(key);
}

std::filesystem::path BenchHome::library(const std::string& name) const {
  std::filesystem::create_directories(libraries / name);
  return libraries / name;
}

void writeData(const std::filesystem::path& file, std::uint64_t bytes, std::uint32_t seed) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
  std::vector<std::uint64_t> block(1u << 17);  // 1 MiB
  // The constant's upper 32 bits are nonzero, so XOR with a 32-bit seed never gives a zero state,
  // from which xorshift would only ever produce zeros; each seed gives its own stream.
  std::uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
  std::uint64_t left = bytes;
  // A library file begins with the header iTunes writes, so that Molvane takes it as whole.
  LibraryFileHeader libraryHeader;
  libraryHeader.recordedLength = static_cast<std::uint32_t>(bytes);
  // Only the file named LibraryFiles[0], and only if it can hold the whole header, gets one;
  // otherwise the header is empty and the copy at the loop's start copies nothing.
  const std::string header =
      file.filename() == LibraryFiles[0] && bytes >= libraryHeader.headerLength
          ? libraryHeader.bytes()
          : std::string();
  while (left > 0) {
    for (std::uint64_t& word : block) {
      // xorshift64: cheap data that does not compress.
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    // left equals bytes only before the first chunk is written, so only the file's first block
    // starts with the header.
    if (left == bytes) std::memcpy(block.data(), header.data(), header.size());
    // At most one block per pass: a 2.5 MiB file goes out as 1 MiB, 1 MiB, then 0.5 MiB.
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size() * sizeof(block[0])));
    const char* p = reinterpret_cast<const char*>(block.data());
    std::size_t done = 0;
    // write may take fewer bytes than asked, so it is repeated until the chunk is done; a write
    // interrupted by a signal is simply retried.
    while (done < chunk) {
      const ssize_t n = ::write(fd, p + done, chunk - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        // errno is saved first because close may change it.
        const int err = errno;
        ::close(fd);
        throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(err));
      }
      done += static_cast<std::size_t>(n);
    }
    left -= chunk;
  }
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + file.string());
}

std::vector<LibraryFile> switchLibrary(std::uint64_t sizeMiB) {
  // Sizes for a 1024 MiB library, in KiB, scaled to the size asked for.
  const std::uint64_t kib[] = {200 * 1024, 800 * 1024, 20 * 1024, 20 * 1024, 1024, 1024, 1024};
  std::vector<LibraryFile> files;
  const std::vector<std::string> extras = extraFileNames();
  for (std::size_t i = 0; i < 7; ++i) {
    const std::string name = i < 4 ? LibraryFiles[i] : extras[i - 4];
    // Sizes are converted to bytes and scaled: at 512 MiB the first file gets 204800 * 1024 * 512
    // / 1024 bytes, that is 100 MiB. Each file keeps at least one byte, however small the total.
    files.push_back({name, std::max<std::uint64_t>(1, kib[i] * 1024 * sizeMiB / 1024)});
  }
  return files;
}

std::vector<std::string> extraFileNames() {
  return {"Album Artwork.cache", "Ratings.txt", "Party Mix.m3u"};
}

std::uint64_t parseCount(const std::string& text, const char* what) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // strtoull accepts a leading minus and wraps it to a huge value, so a minus is rejected here,
  // along with empty text, trailing characters and out-of-range numbers; the process exits with
  // status 2.
  if (text.empty() || *end != '\0' || errno != 0 || text[0] == '-') {
    std::cerr << "not a whole number for " << what << ": " << text << "\n";
    std::exit(2);
  }
  return value;
}
