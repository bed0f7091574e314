#pragma once

#include <string>
#include <vector>

#include "Globals.h"
#include "MainView.h"
#include "files/FileSystem.h"

// Bringing in a library that iTunes' own chooser made in a folder of its own: which folders can
// be brought in, the name proposed for one, and the files it gives the new library. The copying
// itself is adding's (LibraryAdder::addFrom); the folder is only ever read.
class LibraryImport {
public:
  LibraryImport(fs::FileSystem& files, const Globals& globals, MainView view);

  // The folder picker's caption.
  static constexpr const char* kPickerTitle = "Add library from folder";

  // Why the library in the folder cannot be brought in, in words for the user; empty when it
  // can. The slots in use are asked of LibraryAdder, before the folder is chosen. A damaged
  // library file is refused, with what is wrong with it.
  std::string refusal(const std::string& folder);

  // What the user is told before bringing in a library saved by an iTunes newer than
  // installedVersion (empty when that is not known: nothing is then compared); empty otherwise.
  std::string newerITunesNote(const std::string& folder, const std::string& installedVersion);

  // The name the name dialog proposes: the folder's own, where the rules for a new library's
  // name allow it; else nothing.
  static std::string proposedName(const std::string& folder);

  // The database files (LibraryFiles) the folder holds, in that table's order.
  std::vector<std::string> databaseFiles(const std::string& folder);

  // What a drop of these paths brings in: one folder, or the folder of one "iTunes
  // Library.itl". Answers the folder, or, when the drop cannot be one library, why not.
  struct Dropped {
    std::string folder;
    std::string why;
  };
  Dropped dropped(const std::vector<std::string>& paths);

private:
  fs::FileSystem& files_;
  const Globals& g_;
  MainView v_;
};
