#pragma once

#include <string>
#include <vector>

#include "LibraryFiles.h"

// The four database files of a library, as the tests fill and compare folders with them.
inline const std::vector<std::string> kDatabase(LibraryFiles.begin(), LibraryFiles.end());
