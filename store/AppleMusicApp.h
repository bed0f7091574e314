#pragma once

#include <string>
#include <vector>

#include "files/FileSystem.h"

// The Apple Music app, which on Windows 10 and 11 takes the user's music library over from
// iTunes once it has been set up: iTunes then shows only podcasts and audiobooks, and a switch
// of iTunes' library no longer changes the music the user sees. Like every app from the
// Microsoft Store it keeps its data in a folder of its own among the user's package data
// folders, named for its package family.
namespace AppleMusicApp {

// The start of the names of the app's package data folders.
inline constexpr const char* kPackagePrefix = "AppleInc.AppleMusic";

// Whether one of the package data folders (%LOCALAPPDATA%\Packages, in the program's form)
// holds a folder whose name begins with kPackagePrefix, letters compared as Windows compares
// names. Another app of the same maker (iTunes from the Store among them) is not it.
bool isSetUp(const std::vector<std::string>& packageFolders, fs::FileSystem& files);

}  // namespace AppleMusicApp
