#include "OpenLibraryFolder.h"

#include <stdexcept>

#include "Locations.h"
#include "Quoted.h"

void OpenLibraryFolder(ShellOpener& shell, std::uintptr_t owner, fs::FileSystem& files,
                       const std::string& musicFolder, const std::string& library) {
  const std::string folder = Locations::libraryFolder(musicFolder, library);
  if (const std::string why = shell.open(owner, "open", folder, {}, {}, kSwShow); !why.empty())
    throw std::runtime_error("Molvane could not open the library's folder " +
                             quoted(files.shownPath(folder)) + ": " + why);
}
