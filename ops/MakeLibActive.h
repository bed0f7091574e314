#pragma once

#include <string>
#include <vector>

#include "FailureReporter.h"
#include "Globals.h"
#include "ITunesPreferences.h"
#include "LibrarySwitch.h"
#include "MainView.h"
#include "TRegistry.h"
#include "clock/Clock.h"
#include "controls/ProgressDisplay.h"
#include "files/FileSystem.h"
#include "process/ProcessProbe.h"
#include "registry/RegistryBackend.h"

// The question asked before a library that holds no iTunes library yet is made active: iTunes'
// current files leave the iTunes folder, saved into the previous library first when saveBack.
std::string startEmptyQuestion(const std::string& library, const std::string& previous,
                               bool saveBack);

// "Make library active": makes the selected slot's library the active one. A switch that cannot
// be made, or that iTunes would be running under (asked of processes), changes nothing and is
// raised as an exception for the handler boundary to show. The copies are shown on progress; a
// switch cancelled there changes nothing and shows nothing. Either may be none. The clock names
// the set that keeps what the switch replaces.
// When iTunes' preferences (read from iTunesPreferences before each switch, since iTunes may
// have run since the last one) name another library folder than the iTunes folder that the
// switch changes, the user is asked through reporter first; No changes nothing. So too when one
// of appPackageFolders (the user's package data folders) holds the Apple Music app's: the
// music the user sees is then no longer iTunes'. So too for a library that holds none of
// iTunes' database files, whose making active lets iTunes start a new library: the iTunes
// folder's database files move into the set of replaced files.
void MakeLibActive(Globals& globals, MainView view, fs::FileSystem& files, Clock& clock,
                   ProcessProbe* processes = nullptr, ProgressDisplay* progress = nullptr,
                   const std::vector<ITunesPreferenceFile>& iTunesPreferences = {},
                   FailureReporter* reporter = nullptr,
                   const std::vector<std::string>& appPackageFolders = {});

// Stores which library this user's iTunes folder now holds: "Library Name", as ever, and the
// user's own record in the libraries root (ActiveLibraryRecord), which start-up believes over
// the setting that every user of the machine shares. Every change of the active library goes
// through here. The record is left out only where there is no libraries root. A setting that
// cannot be written is raised as the registry's exception, with nothing changed; a record that
// cannot be written as a SwitchFailure, with the record as it was and the setting put back.
void storeActiveLibrary(TRegistry& reg, fs::FileSystem& files, const std::string& musicFolder,
                        const std::string& name);

// Stores "Library Name" in the settings key through reg and makes it durable before answering,
// as a switch needs before it forgets how to finish or undo itself. Raises the registry's
// exception, with the old name back in place, when it cannot.
void storeLibraryName(TRegistry& reg, const std::string& name);

// At start-up, before anything reads the folders: finishes a switch that was interrupted and
// removes leftover temporaries. Stores the active library through an accessor of its own, so
// the shared one keeps its open key.
void recoverInterruptedSwitch(const std::string& musicFolder, fs::FileSystem& files,
                              reg::Backend& registry);
