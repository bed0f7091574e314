#pragma once

#include <string>

#include "files/FileSystem.h"

// Telling whether two paths name the same folder, as Windows tells it.
namespace FolderNames {

// The path made alike for comparing: "/" as "\", a run of separators as one (a leading "\\"
// of a network path stays), no trailing separator, ASCII letters in upper case.
std::string comparable(const std::string& path);

// Without regard to case, with separators and a trailing separator made alike, and with short
// 8.3 names and links resolved where the file system can resolve them.
bool sameFolder(fs::FileSystem& files, const std::string& a, const std::string& b);

// Whether path is the folder or lies anywhere below it, as sameFolder tells folders apart: the
// paths as given, then as the system resolves them (a link or junction on the way followed).
bool atOrBelow(fs::FileSystem& files, const std::string& path, const std::string& folder);

}  // namespace FolderNames
