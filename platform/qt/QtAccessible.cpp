/*
 * Gives Qt's accessibility layer its own descriptions of marked widgets. The mark functions set
 * dynamic properties, and the factory that install registers reads them to answer a form, link or
 * check-list interface, or null so that Qt's own is used. The list's rows have no widgets, so
 * CheckListAccessible makes a CheckRowAccessible per row, which reads text and state from the
 * TCheckListBox linked to the view.
 */
#include "QtAccessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QListWidget>
#include <QPointer>
#include <QWindow>
#include <vector>

#include "controls/TCheckListBox.h"

namespace {

// Names of the dynamic properties that the mark functions set and the factory reads.
const char* const kForm = "molvaneForm";
const char* const kDecoration = "molvaneDecoration";
const char* const kLink = "molvaneLink";
const char* const kCheckList = "molvaneCheckList";

QString spoken(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A form's window: a frame, or a dialog when it belongs to another window; its children less
// the pictures that are decoration.
class FormAccessible : public QAccessibleWidget {
public:
  // A widget with a parent widget is presented as a dialog; one without is presented as a window.
  explicit FormAccessible(QWidget* w)
      : QAccessibleWidget(w, w->parentWidget() ? QAccessible::Dialog : QAccessible::Window) {}
  int childCount() const override { return static_cast<int>(shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = shown();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    return static_cast<int>(shown().indexOf(qobject_cast<QWidget*>(child->object())));
  }

private:
  // Child widgets in Qt's order, less separate windows and those marked as decoration; child,
  // childCount and indexOfChild all count from this list, so their indices agree.
  QList<QWidget*> shown() const {
    QList<QWidget*> out;
    for (QObject* o : widget()->children())
      if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->property(kDecoration).toBool())
        out.push_back(w);
    return out;
  }
};

// A picture button that opens a web address: a link, which pressing follows.
class LinkAccessible : public QAccessibleWidget {
public:
  explicit LinkAccessible(QAbstractButton* w) : QAccessibleWidget(w, QAccessible::Link) {}
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction()) static_cast<QAbstractButton*>(widget())->click();
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.linked = true;
    return s;
  }
};

// The TCheckListBox linked by markCheckList; null for a widget never marked, since an unset
// property yields a null pointer.
TCheckListBox* checkListOf(const QWidget* view) {
  return static_cast<TCheckListBox*>(view->property(kCheckList).value<void*>());
}

// One row of the file list: its text and tick as the control holds them; a locked row is
// read-only and offers no action. Toggling a free row runs what a click on its box runs.
class CheckRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  CheckRowAccessible(QListWidget* view, int row) : view_(view), row_(row) {}

  // view_ is a QPointer and turns null once the view is destroyed; the row must lie within both
  // the control's count and the view's.
  bool isValid() const override {
    const TCheckListBox* list = view_ ? checkListOf(view_) : nullptr;
    return list && row_ < list->Count() && row_ < view_->count();
  }
  // A row is no QObject, so Qt knows it only by the Id its list registered.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return spoken(checkListOf(view_)->Item(row_));
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    // The item's rect is in viewport coordinates: it is moved by the viewport's offset inside the
    // view, then to screen coordinates.
    QRect r = view_->visualItemRect(view_->item(row_));
    r.translate(view_->viewport()->mapTo(view_, QPoint(0, 0)));
    return r.translated(view_->mapToGlobal(QPoint(0, 0)));
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) return s;
    const TCheckListBox& list = *checkListOf(view_);
    s.selectable = s.focusable = true;
    // A locked row still shows its tick but cannot be toggled.
    s.checkable = list.ItemEnabled(row_);
    s.checked = list.Checked(row_);
    s.readOnly = !list.ItemEnabled(row_);
    s.selected = list.ItemIndex() == row_;
    s.focused = s.selected && view_->hasFocus();
    if (!view_->viewport()->rect().intersects(view_->visualItemRect(view_->item(row_))))
      s.invisible = s.offscreen = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    if (!isValid() || !checkListOf(view_)->ItemEnabled(row_)) return {};
    return {toggleAction()};
  }
  void doAction(const QString& action) override {
    if (action == toggleAction() && isValid()) checkListOf(view_)->userToggle(row_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QPointer<QListWidget> view_;
  int row_;
};

// The file list: a list whose children are its rows.
class CheckListAccessible : public QAccessibleWidget {
public:
  explicit CheckListAccessible(QListWidget* view) : QAccessibleWidget(view, QAccessible::List) {}
  // Rows are registered with Qt in child, which then holds them; they are unregistered when the
  // list's interface goes.
  ~CheckListAccessible() override {
    for (QAccessible::Id id : rows_) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return view()->count(); }
  // An index beyond the rows made so far creates every missing row up to it, e.g. child(3) with
  // none made registers rows 0 to 3, so rows_[i] always belongs to row i.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= view()->count()) return nullptr;
    // Made once for each row and kept: a screen reader knows a row by its identity.
    while (static_cast<int>(rows_.size()) <= index)
      rows_.push_back(QAccessible::registerAccessibleInterface(
          new CheckRowAccessible(view(), static_cast<int>(rows_.size()))));
    return QAccessible::accessibleInterface(rows_[static_cast<size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (QAccessible::accessibleInterface(rows_[i]) == child) return static_cast<int>(i);
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The screen point is mapped into the viewport, where itemAt looks; no item there gives row -1
    // and no child.
    const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const int row = view()->row(view()->itemAt(at));
    return row >= 0 ? child(row) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    // currentRow is -1 when no row is current, which child answers with null.
    return view()->hasFocus() ? child(view()->currentRow()) : nullptr;
  }

private:
  QListWidget* view() const { return static_cast<QListWidget*>(widget()); }
  mutable std::vector<QAccessible::Id> rows_;
};

// Marks are checked as form, then link, then check list; a mark on a widget of the wrong class
// gets no special interface.
QAccessibleInterface* factory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* w = static_cast<QWidget*>(object);
  if (w->property(kForm).toBool()) return new FormAccessible(w);
  if (w->property(kLink).toBool())
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return new LinkAccessible(button);
  if (checkListOf(w))
    if (auto* view = qobject_cast<QListWidget*>(w)) return new CheckListAccessible(view);
  return nullptr;
}

}  // namespace

namespace QtAccessible {

void install() { QAccessible::installFactory(factory); }

void markForm(QWidget& window) { window.setProperty(kForm, true); }
void markDecoration(QWidget& widget) { widget.setProperty(kDecoration, true); }
void markLink(QAbstractButton& button) { button.setProperty(kLink, true); }
// Only the list's address is stored; the list must outlive every query on the view.
void markCheckList(QListWidget& view, TCheckListBox& list) {
  view.setProperty(kCheckList, QVariant::fromValue(static_cast<void*>(&list)));
}

// Each text is set only when it differs, so calling this on every refresh leaves unchanged texts
// alone.
void mirrorText(QWidget& widget, const QString& name, const QString& description) {
  if (widget.accessibleName() != name) widget.setAccessibleName(name);
  if (widget.accessibleDescription() != description) widget.setAccessibleDescription(description);
}

void rowTickChanged(QListWidget& view, int row) {
  // Nothing is sent while no assistive tool is listening.
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  // Only the checked flag is set, naming which state changed; the row's own state gives the new
  // value.
  changed.checked = true;
  QAccessibleStateChangeEvent event(&view, changed);
  // The child index is the row, matching the list's child(row).
  event.setChild(row);
  QAccessible::updateAccessibility(&event);
}

}  // namespace QtAccessible
