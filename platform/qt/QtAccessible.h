#pragma once

#include <QString>

class QAbstractButton;
class QListWidget;
class QWidget;
class TCheckListBox;

// What a screen reader reads of the Qt backend's widgets where Qt's own reading falls short:
// a form's window without its decoration, a picture button that is a link, and the file list's
// rows with their ticks, locked rows read-only. Widgets are marked as they are built; Qt asks
// the factory that install() puts in place when a screen reader first reads one.
namespace QtAccessible {

void install();

void markForm(QWidget& window);
void markDecoration(QWidget& widget);
void markLink(QAbstractButton& button);
void markCheckList(QListWidget& view, TCheckListBox& list);

// Mirrors a control's name and description; Qt tells the screen reader of each change.
void mirrorText(QWidget& widget, const QString& name, const QString& description);
// A row's tick changed: a screen reader that shows the row says so.
void rowTickChanged(QListWidget& view, int row);

}  // namespace QtAccessible
