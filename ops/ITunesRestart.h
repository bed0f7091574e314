#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "FailureReporter.h"
#include "controls/ProgressDisplay.h"
#include "process/ProcessControl.h"
#include "process/ProcessProbe.h"

// iTunes asked to quit before a change of the iTunes folder, as a user closing its window
// does, and started again once the change is made. iTunes is never ended by force: when it
// does not quit, nothing is changed.
class ITunesRestart {
public:
  // How long iTunes is given to quit: it may first save, or ask a question of its own.
  static constexpr std::chrono::seconds kQuitLimit{60};
  static constexpr const char* kWaiting = "Waiting for iTunes to quit...";
  static constexpr const char* kDidNotQuit = "iTunes did not quit. Nothing was changed.";

  // probe says whether iTunes runs; programs quits and starts it (none: it can be neither,
  // and a change is refused while iTunes runs); reporter asks and tells (none: every question
  // is answered No, and nothing is shown).
  ITunesRestart(ProcessProbe* probe, ProcessControl* programs, FailureReporter* reporter);

  // Before the change's own questions: when iTunes runs, asks whether to quit it, `doing` the
  // change ("make \"Jazz\" active"), and start it again; Yes is the default. Answers false on
  // No. Raises ITunesRunning when iTunes runs and cannot be quit from here.
  bool agreed(const std::string& doing);

  // Once everything else has been asked, right before the change: asks the iTunes found
  // running to quit and waits for it on `progress`, titled as the change's copies are. Answers
  // false when the user cancelled the wait. Raises SwitchFailure when iTunes did not quit in
  // time or could not be asked, and ITunesRunning when an iTunes started meanwhile runs.
  // Nothing is changed in any of these cases.
  bool quit(ProgressDisplay* progress, const std::string& title);

  // Whether iTunes was quit here, so that starting it again is due.
  bool quitHere() const { return quitHere_; }

  // Starts iTunes once `library` is active. When it cannot, the reporter says so (the change
  // stands) and the answer is false.
  bool start(const std::string& library);

private:
  bool iTunesRuns();

  ProcessProbe* probe_;
  ProcessControl* programs_;
  FailureReporter* reporter_;
  std::unique_ptr<RunningProgram> running_;  // what agreed() found, when iTunes ran
  bool quitHere_ = false;
};
