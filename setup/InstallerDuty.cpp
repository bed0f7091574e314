// What an installer does before Molvane first starts: when the settings key is missing, make it
// with its first values, and make the folder of the first library in the music folder that
// Molvane will use. An existing key or folder is never touched.
//   molvane-setup <hive-folder> <home-folder>    the installer's duty
//   molvane-setup --music-folder <home-folder>   prints the music folder Molvane uses
//   molvane-setup --version                      prints the version
// The home folder stands for $HOME; the desktop's folders are read from $XDG_CONFIG_HOME (or the
// home folder's .config), as the program reads them.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "Locations.h"
#include "MolvaneVersion.h"
#include "MusicFolderChoice.h"
#include "TRegistry.h"
#include "posix/PosixFileSystem.h"
#include "posix/XdgUserDirs.h"
#include "registry/FileHiveRegistry.h"

namespace {

const char* const kFirstLibrary = "Lib 1";

HiveFormat::Value text(const std::string& name, const std::string& value) {
  std::vector<std::uint8_t> bytes(value.begin(), value.end());
  bytes.push_back(0);
  return {name, reg::kSz, bytes};
}

HiveFormat::Value dword(const std::string& name, std::uint32_t value) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return {name, reg::kDword, bytes};
}

std::string configHome(const std::string& home) {
  const char* value = std::getenv("XDG_CONFIG_HOME");
  return value && *value ? value : home + "/.config";
}

// The music folder exactly as the program decides it: the folder built from the per-user values
// that the hive backend makes up from the home folder, then the desktop's Music folder.
MusicFolderChoice musicFolder(reg::Backend& registry, const std::string& home,
                              fs::FileSystem& files) {
  TRegistry reg(registry);
  reg.OpenKey(Locations::kVolatileEnvironment);
  const std::string written =
      Locations::musicFolder(reg.ReadString("HOMEDRIVE"), reg.ReadString("HOMEPATH"));
  const std::string desktop = XdgUserDirs::musicFolder(home, configHome(home));
  return chooseMusicFolder(
      {written, desktop.empty() ? std::string() : PosixFileSystem::programPath(desktop)}, files);
}

int usage() {
  std::cerr << "usage: molvane-setup <hive-folder> <home-folder>\n"
               "       molvane-setup --music-folder <home-folder>\n"
               "       molvane-setup --version\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "molvane-setup " MOLVANE_VERSION "\n";
    return 0;
  }
  if (argc != 3) return usage();
  PosixFileSystem files;

  if (std::string(argv[1]) == "--music-folder") {
    const std::string home = argv[2];
    std::ostringstream quiet;
    FileHiveRegistry registry(configHome(home) + "/molvane/registry", home, quiet);
    std::cout << PosixFileSystem::nativePath(musicFolder(registry, home, files).folder) << "\n";
    return 0;
  }

  const std::string hiveFolder = argv[1];
  const std::string home = argv[2];
  std::ostringstream diagnostics;  // the reason comes once, below, in the user's words
  FileHiveRegistry registry(hiveFolder, home, diagnostics);
  if (const std::string why = registry.whyUnusable(reg::kLocalMachine); !why.empty()) {
    std::cerr << "molvane-setup: " << why << "\n";
    return 1;
  }

  reg::Handle key = reg::kNoKey;
  if (registry.openKey(reg::kLocalMachine, Locations::kSettingsKey, reg::kQueryValue, &key) ==
      reg::kSuccess) {
    registry.closeKey(key);
    return 0;
  }

  // The folders come first: the key is what marks the duty as done.
  const std::string music = musicFolder(registry, home, files).folder;
  const std::filesystem::path library =
      PosixFileSystem::nativePath(Locations::libraryFolder(music, kFirstLibrary));
  std::error_code ec;
  std::filesystem::create_directories(library, ec);
  if (ec) {
    std::cerr << "molvane-setup: cannot make the folder " << library.string() << ": "
              << ec.message() << "\n";
    return 1;
  }

  bool created = false;
  const long status = registry.createKey(
      reg::kLocalMachine, Locations::kSettingsKey,
      {text("Library Name", kFirstLibrary), dword("First Use", 0), dword("Overwrite Library", 1),
       dword("Copy Content", 0)},
      &created);
  if (status != reg::kSuccess) {
    std::cerr << "molvane-setup: cannot make the settings key in "
              << registry.hiveFile(reg::kLocalMachine) << " (error " << status << ")\n";
    return 1;
  }
  if (created)
    std::cout << "Made the settings key HKEY_LOCAL_MACHINE\\" << Locations::kSettingsKey
              << " in " << registry.hiveFile(reg::kLocalMachine) << "\n";
  return 0;
}
