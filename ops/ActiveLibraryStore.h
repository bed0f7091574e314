#pragma once

#include <string>

#include "Globals.h"
#include "LibrarySwitch.h"
#include "TRegistry.h"
#include "files/FileSystem.h"

// Where the name of the library that the iTunes folder holds is stored: the setting "Library
// Name", which every user of the machine shares, and the user's own record in the libraries
// root (ActiveLibraryRecord), which start-up believes over the setting. Every change of the
// active library goes through storeActiveLibrary.

// Stores "Library Name" alone, through reg, and makes it durable before answering, as a switch
// needs before it forgets how to finish or undo itself. Raises the registry's exception, with
// the old name back in place, when it cannot.
void storeLibraryNameSetting(TRegistry& reg, const std::string& name);

// Stores both: the setting first, then the user's record (left out only where there is no
// libraries root). A setting that cannot be written is raised as the registry's exception,
// with nothing changed; a record that cannot be written as a SwitchFailure, with the record as
// it was and the setting put back.
void storeActiveLibrary(TRegistry& reg, fs::FileSystem& files, const std::string& musicFolder,
                        const std::string& name);

// What the switch, rename and undo of the main window are given to store the active library
// with: storeActiveLibrary through the shared registry accessor, for the music folder of globals.
StoreLibraryName activeLibraryStore(Globals& globals, fs::FileSystem& files);
