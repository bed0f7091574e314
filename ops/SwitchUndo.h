#pragma once

#include <string>
#include <vector>

#include "CommandOutcome.h"
#include "FailureReporter.h"
#include "Globals.h"
#include "ITunesPreferences.h"
#include "LibraryLists.h"
#include "LibrarySwitch.h"
#include "MainView.h"
#include "ReplacedFiles.h"
#include "clock/Clock.h"
#include "controls/ProgressDisplay.h"
#include "files/FileSystem.h"
#include "process/InstalledITunes.h"
#include "process/ProcessControl.h"
#include "process/ProcessProbe.h"

// "Undo last switch...": puts back what the newest kept set holds. The iTunes folder and the
// library that was active before that switch get back the files they had just before it,
// "Library Name" names that library again, and what the undo replaces becomes a new set, so
// that the undo can itself be undone. All or nothing, through the switch's journal.
class SwitchUndo {
public:
  SwitchUndo(fs::FileSystem& files, Globals& globals, MainView view, LibraryLists& lists,
             StoreLibraryName storeName);

  // The newest set when it can be put back now; otherwise why not, in words for the user.
  struct Candidate {
    std::string set;
    ReplacedFiles::Record record;
    std::string why;  // empty when the set can be put back
    bool ok() const { return why.empty(); }
  };
  Candidate candidate();

  // The question asked before the undo, for the set and whether the save-back applies.
  static std::string question(const Candidate& c, bool saveBack);

  // The copies and moves that put the set back, the save-back first when asked for; ticked
  // are the file list's ticked items, which the save-back covers as a switch's does.
  LibrarySwitch::Plan plan(const Candidate& c, bool saveBack,
                           const std::vector<std::string>& ticked, const LocalTime& when);

  // The whole command as the window runs it: refusals (no set to undo) raised as exceptions;
  // while iTunes runs, whether to quit it and start it again after the undo (refused without
  // programs to quit it, as MakeLibActive does); the question, iTunes' preferences question,
  // the questions of a switch about the library files (see MakeLibActive), the undo with its
  // progress, the lamp and the file list. Answers how it ended.
  CommandOutcome run(Clock& clock, ProcessProbe* processes, ProgressDisplay* progress,
                     const std::vector<ITunesPreferenceFile>& iTunesPreferences,
                     FailureReporter* reporter, ProcessControl* programs = nullptr,
                     InstalledITunes* installedITunes = nullptr);

private:
  fs::FileSystem& files_;
  Globals& g_;
  MainView v_;
  LibraryLists& lists_;
  StoreLibraryName storeName_;
};
