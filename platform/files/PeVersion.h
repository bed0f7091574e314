#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The file version that a Windows program's version resource (VS_FIXEDFILEINFO) gives, read
// from the program's file without loading it, as Windows Explorer shows it: "12.13.2.3".
namespace PeVersion {

// Up to count bytes of the file from offset; fewer (or none) past its end or when it cannot
// be read.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t count)>;

// The version, or empty when the file is no program, has no version resource, or anything on
// the way to it is out of bounds. Reads only the headers and the resource directory's path to
// the version, a few kilobytes whatever the program's size.
std::string fileVersion(const ReadAt& read);

// The same of a file held in memory.
std::string fileVersionOf(const std::string& file);

}  // namespace PeVersion
