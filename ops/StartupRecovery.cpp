#include "StartupRecovery.h"

#include "ActiveLibraryStore.h"
#include "LibraryExporter.h"
#include "LibrarySwitch.h"
#include "TRegistry.h"

void recoverInterruptedSwitch(const std::string& musicFolder, fs::FileSystem& files,
                              reg::Backend& registry, const FollowRename& follow) {
  // First, while the sweep below would still take its record for a stray temporary.
  LibraryExporter::recover(files, musicFolder);
  TRegistry reg(registry);
  LibrarySwitch(
      files,
      [&reg, &files, &musicFolder](const std::string& name) {
        storeActiveLibrary(reg, files, musicFolder, name);
      },
      follow)
      .recover(musicFolder);
}
