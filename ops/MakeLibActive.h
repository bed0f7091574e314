#pragma once

#include <string>
#include <vector>

#include "FailureReporter.h"
#include "Globals.h"
#include "ITunesPreferences.h"
#include "MainView.h"
#include "clock/Clock.h"
#include "controls/ProgressDisplay.h"
#include "files/FileSystem.h"
#include "process/ProcessProbe.h"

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
