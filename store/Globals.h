#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TRegistry.h"

// The values every handler of the main window shares. The main window owns the one instance;
// the name dialog is handed a reference.
struct Globals {
  std::string MusicFolder;    // set once at start-up, no trailing separator
  // The places looked at for the music folder at start-up, to tell the user where Molvane
  // looked when it finds no iTunes folder.
  std::vector<std::string> MusicFoldersLookedAt;
  // The active library as start-up found it: the user's record of it, else "Library Name";
  // empty when the record cannot be read. Never updated.
  std::string ActiveLibName;
  // The record of the active library is there but cannot be read: nothing is known.
  bool ActiveLibRecordUnreadable = false;
  std::uint8_t LibCount = 0;  // slots in use
  std::uint8_t ActiveLib = 0; // slot of the active library
  // Whether the iTunes folder is known to hold slot ActiveLib's files: the scan found
  // ActiveLibName among the libraries, or a switch made it so. Slot 0 stands in as the active
  // library otherwise, and saving the iTunes folder into it could overwrite another library.
  bool ActiveLibKnown = false;
  std::unique_ptr<TRegistry> Reg;  // the registry accessor; its open key carries over
};
