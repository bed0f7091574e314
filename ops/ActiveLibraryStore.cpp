#include "ActiveLibraryStore.h"

#include <optional>

#include "ActiveLibraryRecord.h"
#include "ERegistryException.h"
#include "Locations.h"
#include "Quoted.h"

namespace {

const char* const kLibraryName = "Library Name";

// The settings key below HKEY_LOCAL_MACHINE, opened without being created. When it is open
// already the relative open fails and leaves it open, which is just as good.
void openSettings(TRegistry& reg) {
  reg.SetRootKey(reg::kLocalMachine);
  reg.OpenKey(Locations::kSettingsKey);
}

// "Library Name" as it is now; none when it cannot be read.
std::optional<std::string> storedLibraryName(TRegistry& reg) {
  openSettings(reg);
  try {
    return reg.ReadString(kLibraryName);
  } catch (const ERegistryException&) {
    return std::nullopt;
  }
}

}  // namespace

void storeLibraryNameSetting(TRegistry& reg, const std::string& name) {
  const std::string previous = storedLibraryName(reg).value_or(std::string());
  reg.WriteString(kLibraryName, name);
  // The switch removes its journal once the name is stored; Windows would write the name out
  // seconds later, and a power cut in between would leave the iTunes folder holding one
  // library's files under another's name. A name that cannot be made durable is taken back,
  // and the switch is undone as for a failed write.
  if (!reg.FlushKey()) {
    try {
      reg.WriteString(kLibraryName, previous);
    } catch (const ERegistryException&) {
    }
    throw ERegistryException("Failed to set data for 'Library Name'");
  }
}

void storeActiveLibrary(TRegistry& reg, fs::FileSystem& files, const std::string& musicFolder,
                        const std::string& name) {
  const std::string root = Locations::librariesRoot(musicFolder);
  // Without a libraries root there is no library either, and nothing a record could name.
  const bool keepsRecord = files.isDirectory(root);
  const std::optional<std::string> before =
      keepsRecord ? storedLibraryName(reg) : std::optional<std::string>();
  // The record, which start-up believes over the setting, is written last: when it cannot be
  // written, what it said before still holds for this user.
  storeLibraryNameSetting(reg, name);
  if (!keepsRecord) return;
  if (const fs::Result r = ActiveLibraryRecord(files, musicFolder).write(name); !r) {
    // Where there is no record yet the setting is what the next start believes: it must not
    // name a library whose files the iTunes folder may not hold.
    if (before && *before != name) {
      try {
        storeLibraryNameSetting(reg, *before);
      } catch (const ERegistryException&) {
      }
    }
    throw SwitchFailure("Could not write " + quoted(ActiveLibraryRecord::kFileName) + " in " +
                        quoted(files.shownPath(root)) + ": " + r.reason);
  }
}

StoreLibraryName activeLibraryStore(Globals& g, fs::FileSystem& files) {
  return [&g, &files](const std::string& name) {
    storeActiveLibrary(*g.Reg, files, g.MusicFolder, name);
  };
}
