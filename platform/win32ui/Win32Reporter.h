#pragma once

#include <string>

#include "FailureReporter.h"

// The message boxes as MessageBoxA, captioned with the application title and owned by the
// program's active window.
class Win32Reporter : public FailureReporter {
public:
  explicit Win32Reporter(std::string title) : title_(std::move(title)) {}
  void showFailure(const std::string& text) override;
  void showInformation(const std::string& text) override;
  bool askYesNo(const std::string& text) override;
  bool askYesNoDefaultYes(const std::string& text) override;
  // A message box whose first button is captioned action and whose second, the default, OK:
  // MessageBoxA has no buttons of the caller's own, so those of OK and Cancel are renamed
  // while the box is made. Escape answers Cancel, which is the renamed OK.
  bool showInformationOffering(const std::string& text, const std::string& action) override;

private:
  int show(const std::string& text, unsigned style);
  std::string title_;
};
