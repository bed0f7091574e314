/*
 * Reads the file version of a Windows program inside a Wine prefix. version asks the prefix for
 * the registered iTunes.exe, maps that Windows path to a path of this system, and passes it to
 * versionOfFile, which gives PeVersion a reader over the opened file.
 */
#include "WineInstalledITunes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/PeVersion.h"

std::string WineInstalledITunes::versionOfFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  const std::string version = PeVersion::fileVersion([fd](std::uint64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    // Reads until count bytes have arrived and retries on EINTR; at end of file or on an error it
    // stops and returns the shorter string.
    while (got < count) {
      const ssize_t n =
          ::pread(fd, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  });
  ::close(fd);
  return version;
}

std::string WineInstalledITunes::version() {
  const std::string program = prefix_.registeredProgram("iTunes.exe");
  if (program.empty()) return {};
  const std::string path = prefix_.unixPath(program);
  return path.empty() ? std::string() : versionOfFile(path);
}
