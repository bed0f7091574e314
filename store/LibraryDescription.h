#pragma once

#include <functional>
#include <string>

#include "clock/Clock.h"
#include "files/FileSystem.h"

// What a library's slot tells of it at a glance, from its "iTunes Library.itl" alone (its header,
// size and last change): "iTunes 12.13.2.3 library, 3.4 MB, saved <date and time>", "empty
// library" where there is none, or "damaged: <reason>". shownTime writes the date and time as
// the user's locale does.
std::string libraryDescription(fs::FileSystem& files, const std::string& folder,
                               const std::function<std::string(const LocalTime&)>& shownTime);
