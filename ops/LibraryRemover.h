#pragma once

#include <string>

#include "Globals.h"
#include "LibraryLists.h"
#include "MainView.h"
#include "files/FileSystem.h"
#include "files/Trash.h"

class LibraryShortcuts;

// "Remove library...": moves a library's whole folder to the system's wastebasket, never
// deleting it outright, and scans the slots again. The sets of files that switches kept for the
// library stay until they age out; its desktop shortcuts, when there are any (shortcuts), go.
class LibraryRemover {
public:
  LibraryRemover(fs::FileSystem& files, Trash& trash, Globals& globals, MainView view,
                 LibraryLists& lists, LibraryShortcuts* shortcuts = nullptr);

  // Why the slot's library cannot be removed, in words for the user; empty when it can.
  std::string refusal(int slot);
  // The question the user answers first.
  std::string question(int slot) const;
  // Moves the library to the wastebasket. Raises std::runtime_error with the reason when it
  // cannot; the folder then stays where it is. Answers what of its shortcuts could not go, in
  // words for the user.
  std::string remove(int slot);

private:
  fs::FileSystem& files_;
  Trash& trash_;
  Globals& g_;
  MainView v_;
  LibraryLists& lists_;
  LibraryShortcuts* shortcuts_;
};
