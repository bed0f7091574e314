/*
 * Shows each report and question as a modal QMessageBox captioned with the stored title. exec()
 * makes each call return only once the user closes the box. The two yes/no questions share ask()
 * and differ only in which button Enter picks. The offering box adds an action button beside OK
 * and tells whether that button was the one used.
 */
#include "QtReporter.h"

#include <QMessageBox>
#include <QPushButton>

void QtReporter::showFailure(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_),
                  QString::fromStdString(text), QMessageBox::Ok);
  box.exec();
}

void QtReporter::showInformation(const std::string& text) {
  QMessageBox box(QMessageBox::Information, QString::fromStdString(title_),
                  QString::fromStdString(text), QMessageBox::Ok);
  box.exec();
}

bool QtReporter::askYesNo(const std::string& text) { return ask(text, QMessageBox::No); }

bool QtReporter::askYesNoDefaultYes(const std::string& text) {
  return ask(text, QMessageBox::Yes);
}

bool QtReporter::ask(const std::string& text, QMessageBox::StandardButton preselected) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(title_),
                  QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(preselected);
  // Escape and the close box answer No, whichever button is the default.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

bool QtReporter::showInformationOffering(const std::string& text, const std::string& action) {
  QMessageBox box(QMessageBox::Information, QString::fromStdString(title_),
                  QString::fromStdString(text), QMessageBox::Ok);
  // The action button takes ActionRole, so it sits beside OK rather than replacing it.
  QPushButton* offered = box.addButton(QString::fromStdString(action), QMessageBox::ActionRole);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
  // Escape and the close box resolve to OK, so true comes only from the added action button.
  return box.clickedButton() == offered;
}
