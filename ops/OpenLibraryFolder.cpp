/*
 * Opens folders in the system file manager through the shell's "open" verb. Both public functions
 * go through one helper, which turns a failure into a runtime_error naming the folder as
 * files.shownPath shows it, quoted, followed by the shell's reason.
 */
#include "OpenLibraryFolder.h"

#include <stdexcept>

#include "Locations.h"
#include "Quoted.h"

namespace {

void openFolder(ShellOpener& shell, std::uintptr_t owner, fs::FileSystem& files,
                const std::string& folder, const std::string& what) {
  // shell.open answers with empty text on success; any other text is the reason, placed after the
  // colon.
  if (const std::string why = shell.open(owner, "open", folder, {}, {}, kSwShow); !why.empty())
    throw std::runtime_error("Molvane could not open " + what + " " +
                             quoted(files.shownPath(folder)) + ": " + why);
}

}  // namespace

void OpenLibraryFolder(ShellOpener& shell, std::uintptr_t owner, fs::FileSystem& files,
                       const std::string& musicFolder, const std::string& library) {
  openFolder(shell, owner, files, Locations::libraryFolder(musicFolder, library),
             "the library's folder");
}

void OpenFolder(ShellOpener& shell, std::uintptr_t owner, fs::FileSystem& files,
                const std::string& folder) {
  openFolder(shell, owner, files, folder, "the folder");
}
