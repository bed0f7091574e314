/*
 * Wraps the quitting and restarting of a running program around a change. agreed() is called first
 * and keeps the handle of the copy it found running. quit() acts only on that handle and sets
 * quitHere_ once it ended, and start() runs the program again afterwards.
 */
#include "ITunesRestart.h"

#include "ITunesCheck.h"
#include "LibrarySwitch.h"
#include "ProgressSession.h"
#include "Quoted.h"
#include "SwitchQuestions.h"

ITunesRestart::ITunesRestart(ProcessProbe* probe, ProcessControl* programs,
                             FailureReporter* reporter)
    : probe_(probe), programs_(programs), reporter_(reporter) {}

bool ITunesRestart::iTunesRuns() {
  return programs_ ? programs_->find(kITunesExecutable)->running() : iTunesIsRunning(probe_);
}

// Without programs_ nothing can be quit, so refuseWhileITunesRuns decides and a return from it
// means agreed. With no reporter the question counts as No.
bool ITunesRestart::agreed(const std::string& doing) {
  if (!programs_) {
    refuseWhileITunesRuns(probe_);
    return true;
  }
  running_ = programs_->find(kITunesExecutable);
  if (!running_->running()) {
    running_.reset();
    return true;
  }
  // running_ is kept even when the answer is No. quit() only acts on it after agreed() answered
  // true.
  return reporter_ && reporter_->askYesNoDefaultYes(iTunesRunningQuestion(doing));
}

bool ITunesRestart::quit(ProgressDisplay* progress, const std::string& title) {
  if (running_) {
    if (const std::string why = running_->askToQuit(); !why.empty())
      throw SwitchFailure("iTunes could not be asked to quit: " + why + ". Nothing was changed.");
    ProgressWaiting waiting(progress, title, kWaiting);
    // When the user stops the wait, the result is false, running_ stays set and quitHere_ stays
    // false. So no restart is due.
    switch (running_->waitForEnd(kQuitLimit, waiting.window())) {
      case RunningProgram::Wait::Ended: break;
      case RunningProgram::Wait::Stopped: return false;
      case RunningProgram::Wait::TimedOut: throw SwitchFailure(kDidNotQuit);
    }
    running_.reset();
    quitHere_ = true;
  }
  // One started since it was asked about is left alone, and so are the files.
  if (iTunesRuns()) throw ITunesRunning();
  return true;
}

bool ITunesRestart::start(const std::string& library) {
  // An empty reason means the start succeeded. Any text is the failure shown to the user.
  const std::string why =
      programs_ ? programs_->start(kITunesExecutable, kITunesStoreApp)
                : std::string("Molvane cannot start programs here");
  if (why.empty()) return true;
  if (reporter_)
    reporter_->showFailure(quoted(library) + " is active, but iTunes could not be started: " +
                           why + ".");
  return false;
}
