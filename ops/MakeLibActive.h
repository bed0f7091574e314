#pragma once

#include <string>
#include <vector>

#include "CommandOutcome.h"
#include "FailureReporter.h"
#include "Globals.h"
#include "ITunesPreferences.h"
#include "MainView.h"
#include "clock/Clock.h"
#include "controls/ProgressDisplay.h"
#include "files/FileSystem.h"
#include "process/InstalledITunes.h"
#include "process/ProcessControl.h"
#include "process/ProcessProbe.h"

// "Make library active": makes the selected slot's library the active one. A switch that cannot
// be made changes nothing and is raised as an exception for the handler boundary to show. The
// copies are shown on progress; a switch cancelled there changes nothing and shows nothing.
// Either may be none. The clock names the set that keeps what the switch replaces.
// While iTunes runs (asked of processes), the user is asked through reporter whether to quit
// it, switch, and start it again: Yes has programs ask iTunes to quit and wait for it, once
// every other question has been answered; iTunes is started again once the switch is made.
// Without programs a switch is refused while iTunes runs. With startITunes, iTunes is started
// after the switch whether it ran before or not; the active library, unless the save-back is
// ticked, is then not switched at all: iTunes is only started.
// When iTunes' preferences (read from iTunesPreferences before each switch, since iTunes may
// have run since the last one) name another library folder than the iTunes folder that the
// switch changes, the user is asked through reporter first; No changes nothing. So too when one
// of appPackageFolders (the user's package data folders) holds the Apple Music app's: the
// music the user sees is then no longer iTunes'. So too for a library that holds no "iTunes
// Library.itl", whose making active lets iTunes start a new library. Whatever is asked, the
// iTunes folder's database files that the library lacks move into the set of replaced files.
// Before the library file of the library made active goes into the iTunes folder, the user is
// asked when it is damaged, or was saved by an iTunes newer than installedITunes's (none: not
// known, nothing compared); No changes nothing. When the save-back would write a damaged
// library file from the iTunes folder over the active library's own copy, the user is asked
// whether to switch without saving back; the iTunes folder's files are then kept with what the
// switch replaces.
// Answers how it ended; a raised failure has changed nothing.
CommandOutcome MakeLibActive(Globals& globals, MainView view, fs::FileSystem& files, Clock& clock,
                             ProcessProbe* processes = nullptr, ProgressDisplay* progress = nullptr,
                             const std::vector<ITunesPreferenceFile>& iTunesPreferences = {},
                             FailureReporter* reporter = nullptr,
                             const std::vector<std::string>& appPackageFolders = {},
                             ProcessControl* programs = nullptr, bool startITunes = false,
                             InstalledITunes* installedITunes = nullptr);
