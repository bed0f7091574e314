/*
 * Keeps the title given at construction for every box the reporter builds. Both yes/no questions
 * go through the private ask(), which receives the button that Enter chooses.
 */
#pragma once

#include <QMessageBox>
#include <string>

#include "FailureReporter.h"

// The message boxes as QMessageBox, captioned with the application title.
class QtReporter : public FailureReporter {
public:
  explicit QtReporter(std::string title) : title_(std::move(title)) {}
  void showFailure(const std::string& text) override;
  void showInformation(const std::string& text) override;
  bool askYesNo(const std::string& text) override;
  bool askYesNoDefaultYes(const std::string& text) override;
  bool showInformationOffering(const std::string& text, const std::string& action) override;

private:
  bool ask(const std::string& text, QMessageBox::StandardButton preselected);

  std::string title_;
};
