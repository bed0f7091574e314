#pragma once

#include <string>

#include "clock/Clock.h"
#include "files/Trash.h"

// The freedesktop.org Trash: a folder on the home's file system goes to the home trash,
// $XDG_DATA_HOME/Trash; one on another file system to that volume's own trash, $topdir/.Trash/
// <uid> when the administrator made a shared one (sticky, no link), else $topdir/.Trash-<uid>.
// Each item gets its ".trashinfo" (where it came from, when it was trashed) before it moves, and
// it moves by rename only: what cannot be renamed there stays where it was, never copied and
// deleted.
class FreedesktopTrash : public Trash {
public:
  // dataHome: $XDG_DATA_HOME, or ~/.local/share when it is not set, as a native path.
  FreedesktopTrash(std::string dataHome, Clock& clock, unsigned userId);

  std::string name() const override { return "Trash"; }
  std::string moveToTrash(const std::string& folder) override;

  // The "Path=" value of a .trashinfo: every byte but unreserved ones and "/" as "%XX".
  static std::string escapedPath(const std::string& path);
  // The trash folder that holds files/ and info/ for a native path, made when missing; empty
  // with why set when there is none.
  std::string trashFor(const std::string& path, std::string& topdir, std::string& why);

private:
  std::string dataHome_;
  Clock& clock_;
  unsigned userId_;
};
