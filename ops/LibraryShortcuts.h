#pragma once

#include <string>

#include "CommandLine.h"
#include "LibrarySwitch.h"
#include "files/FileSystem.h"
#include "shell/DesktopShortcuts.h"

// "Create desktop shortcut": a shortcut named "iTunes (<name>)" on the user's desktop that
// makes the library active and starts iTunes, through the command line. The shortcuts made are
// listed in the user's ShortcutRecord, so that they follow their library when it is renamed and
// go with it when it is removed; nothing else on the desktop is ever touched.
class LibraryShortcuts {
public:
  LibraryShortcuts(fs::FileSystem& files, DesktopShortcuts& desktop, std::string musicFolder,
                   CommandLine::Style style);

  // "iTunes (<name>)"
  static std::string title(const std::string& library);
  // Where the library's shortcut goes on the desktop; empty when the system names no desktop.
  std::string pathFor(const std::string& library);

  // Makes the library's shortcut on the desktop, or makes it again when Molvane made it
  // before, and answers its path. Raises std::runtime_error, with the reason in words for the
  // user, when it cannot: no desktop, a file of that name that Molvane did not make, a list of
  // shortcuts it cannot read or write, or the system's refusal; nothing has changed then.
  std::string make(const std::string& library);

  // Why renaming the library `from` to `to` would put one of its shortcuts where a file stands
  // that Molvane did not make; empty when none would.
  std::string renameRefusal(const std::string& from, const std::string& to);

  // The library `from` is called `to` now: each of its shortcuts is made again under the new
  // title, in the same folder, and the list says so. Safe to run again after it was cut short
  // (start-up recovery of a rename runs it). Answers what could not follow, in words for the
  // user; empty when every shortcut did.
  std::string followRename(const std::string& from, const std::string& to);

  // The library was removed: its shortcuts go from the desktop and from the list. Answers what
  // could not go, in words; empty when all did.
  std::string removeFor(const std::string& library);

  // Whether the file at path is a shortcut Molvane makes for the library: on the user's desktop,
  // under the library's title, starting this program to make that library active. The list is
  // a file anyone could have written, and nothing else it names is ever deleted: a removal or a
  // rename leaves such a file where it is and drops it from the list.
  bool isShortcutOf(const std::string& path, const std::string& library);

  // At start-up: removes the program's temporaries (fs::kTemporaryPrefix) that a shortcut being
  // written when the program stopped left on the desktop, or beside a listed shortcut.
  void sweep();

private:
  DesktopShortcuts::Shortcut shortcutFor(const std::string& library) const;
  // Whether a path is a file's in the user's desktop folder.
  bool onDesktop(const std::string& path);
  // The file a shortcut of the library would be in, beside the one at path.
  std::string renamedPath(const std::string& path, const std::string& library);
  std::string recordNotWritten(const fs::Result& r);

  fs::FileSystem& files_;
  DesktopShortcuts& desktop_;
  std::string musicFolder_;
  CommandLine::Style style_;
};

// What a rename follows its library with: the shortcuts of desktop, when there is one (none:
// renames follow nothing).
FollowRename followingShortcuts(fs::FileSystem& files, DesktopShortcuts* desktop,
                                const std::string& musicFolder, CommandLine::Style style);
