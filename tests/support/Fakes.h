#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FailureReporter.h"
#include "clock/Clock.h"
#include "process/InstalledITunes.h"
#include "shell/ShellOpener.h"

// Records the message boxes the program would show, each kind apart, and answers every question
// with `answer`; questions asked with Yes the default are also noted apart.
class RecordingReporter : public FailureReporter {
public:
  void showFailure(const std::string& text) override { messages.push_back(text); }
  void showInformation(const std::string& text) override { informations.push_back(text); }
  bool askYesNo(const std::string& text) override {
    questions.push_back(text);
    if (questions.size() <= answers.size()) return answers[questions.size() - 1];
    return answer;
  }
  bool askYesNoDefaultYes(const std::string& text) override {
    yesByDefault.push_back(text);
    return askYesNo(text);
  }
  bool showInformationOffering(const std::string& text, const std::string& action) override {
    offers.push_back({text, action});
    return takeOffer;
  }
  std::vector<std::string> messages;      // failure boxes
  std::vector<std::string> informations;  // information boxes
  std::vector<std::string> questions;
  std::vector<std::string> yesByDefault;  // those of the questions with Yes the default
  bool answer = false;                    // true: Yes
  std::vector<bool> answers;              // the first questions' answers, in turn, if any
  // Information boxes that offered a button besides OK: the text and the button's caption.
  struct Offer {
    std::string text, action;
  };
  std::vector<Offer> offers;
  bool takeOffer = false;                 // true: the offered button is chosen
};

// Records the shell calls instead of starting anything, and answers each with `failure` (empty:
// opened).
class RecordingShell : public ShellOpener {
public:
  struct Call {
    std::uintptr_t owner;
    std::string operation, file, parameters, directory;
    int showCommand;
  };
  std::string open(std::uintptr_t owner, const std::string& operation, const std::string& file,
                   const std::string& parameters, const std::string& directory,
                   int showCommand) override {
    calls.push_back({owner, operation, file, parameters, directory, showCommand});
    return failure;
  }
  std::vector<Call> calls;
  std::string failure;
};

// Tells the time the test sets: by default 2026-12-12 15:04:05.
class FixedClock : public Clock {
public:
  LocalTime time{2026, 12, 12, 15, 4, 5};
  LocalTime now() override { return time; }
};

// An installed iTunes of a version the test sets; empty: the version cannot be told.
class FixedInstalledITunes : public InstalledITunes {
public:
  explicit FixedInstalledITunes(std::string version = {}) : installed(std::move(version)) {}
  std::string version() override { return installed; }
  std::string installed;
};
