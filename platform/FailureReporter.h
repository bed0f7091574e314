#pragma once

#include <string>

// The program's message boxes, each captioned with the application title. Tests inject one that
// records the texts (and answers questions) instead.
class FailureReporter {
public:
  virtual ~FailureReporter() = default;
  // A failure: a stop icon and one OK button.
  virtual void showFailure(const std::string& text) = 0;
  // Something the user should know or do: an information icon and one OK button.
  virtual void showInformation(const std::string& text) = 0;
  // A question icon with Yes and No, No the default; answers whether the user chose Yes.
  // Closing the box without choosing answers No.
  virtual bool askYesNo(const std::string& text) = 0;
  // The same with Yes the default, for a question whose Yes is what the user just asked for.
  virtual bool askYesNoDefaultYes(const std::string& text) = 0;
  // Something done, with one more thing the user may do about it: an information icon, a
  // button captioned action (with "&" before its underlined letter) and OK, the default, which
  // Enter and Escape choose. Answers whether the user chose action.
  virtual bool showInformationOffering(const std::string& text, const std::string& action) = 0;
};

// The text a failure box shows: a full stop is appended only when the last character sorts
// after "." (so texts ending in a quote or a full stop get none).
std::string failureBoxText(const std::string& message);
