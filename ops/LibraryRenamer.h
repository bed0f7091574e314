#pragma once

#include <string>

#include "Globals.h"
#include "LibraryLists.h"
#include "LibrarySwitch.h"
#include "MainView.h"
#include "files/FileSystem.h"

class LibraryShortcuts;

// "Rename library...": gives a library's folder a new name, and the active library's
// "Library Name" with it, through the switch's journal (all or nothing, finished at the next
// start after a crash). The slots are scanned again afterwards and the lamp stays beside the
// library it was beside. The library's desktop shortcuts, when there are any (shortcuts), follow.
class LibraryRenamer {
public:
  LibraryRenamer(fs::FileSystem& files, Globals& globals, MainView view, LibraryLists& lists,
                 StoreLibraryName storeName, LibraryShortcuts* shortcuts = nullptr);

  // Why the slot's library cannot take the name, in words for the user; empty when it can. The
  // rule is a new library's: the name on its own, a name another library has (compared as
  // Windows compares file names), a folder of that name, the path limits, a file on the desktop
  // where its shortcut would go. The same name, or one that differs only in case, is allowed.
  std::string refusal(int slot, const std::string& name);

  // Renames the slot's library. Raises SwitchFailure with the reason (or the registry's own
  // exception) when it cannot; nothing has changed then. The same name exactly does nothing.
  // Answers what of the library could not follow it (its shortcuts), in words for the user.
  std::string rename(int slot, const std::string& name);

private:
  fs::FileSystem& files_;
  Globals& g_;
  MainView v_;
  LibraryLists& lists_;
  StoreLibraryName storeName_;
  LibraryShortcuts* shortcuts_;
};
