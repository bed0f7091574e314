#pragma once

#include <string>
#include <vector>

#include "FailureReporter.h"
#include "Globals.h"
#include "ITunesPreferences.h"
#include "LibrarySwitch.h"
#include "TRegistry.h"
#include "MainView.h"
#include "clock/Clock.h"
#include "controls/ProgressDisplay.h"
#include "files/FileSystem.h"
#include "process/ProcessProbe.h"
#include "registry/RegistryBackend.h"

// "Make library active": makes the selected slot's library the active one. A switch that cannot
// be made, or that iTunes would be running under (asked of processes), changes nothing and is
// raised as an exception for the handler boundary to show. The copies are shown on progress; a
// switch cancelled there changes nothing and shows nothing. Either may be none. The clock names
// the set that keeps what the switch replaces.
// When iTunes' preferences (read from iTunesPreferences before each switch, since iTunes may
// have run since the last one) name another library folder than the iTunes folder that the
// switch changes, the user is asked through reporter first; No changes nothing.
void MakeLibActive(Globals& globals, MainView view, fs::FileSystem& files, Clock& clock,
                   ProcessProbe* processes = nullptr, ProgressDisplay* progress = nullptr,
                   const std::vector<ITunesPreferenceFile>& iTunesPreferences = {},
                   FailureReporter* reporter = nullptr);

// Stores "Library Name" in the settings key through reg and makes it durable before answering,
// as a switch needs before it forgets how to finish or undo itself. Raises the registry's
// exception, with the old name back in place, when it cannot.
void storeLibraryName(TRegistry& reg, const std::string& name);

// At start-up, before anything reads the folders: finishes a switch that was interrupted and
// removes leftover temporaries. Stores "Library Name" through an accessor of its own, so the
// shared one keeps its open key.
void recoverInterruptedSwitch(const std::string& musicFolder, fs::FileSystem& files,
                              reg::Backend& registry);
