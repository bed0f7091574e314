#pragma once

#include <cstdint>
#include <string>

#include "files/FileSystem.h"
#include "shell/ShellOpener.h"

// "Open library folder": opens the library's folder in the system's file manager through the
// shell's "open". When the shell cannot, throws what could not be opened and why, as the help
// does.
void OpenLibraryFolder(ShellOpener& shell, std::uintptr_t owner, fs::FileSystem& files,
                       const std::string& musicFolder, const std::string& library);

// Opens any folder the same way: the one an export made.
void OpenFolder(ShellOpener& shell, std::uintptr_t owner, fs::FileSystem& files,
                const std::string& folder);
