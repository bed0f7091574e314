/*
 * Stands in for a real window system in tests: it keeps each form's outer rectangle in a map keyed
 * by the form's address. Show, bring-to-front and change calls are counted, and menus and folder
 * pickers are logged for tests to inspect. Modal forms, menus and pickers are answered by the
 * callbacks that tests set, with a closed or cancelled answer when none is set.
 */
#include "HeadlessBackend.h"

#include "controls/TForm.h"

HeadlessBackend::HeadlessBackend(int desktopWidth, int desktopHeight)
    : desktopWidth_(desktopWidth), desktopHeight_(desktopHeight) {}

void HeadlessBackend::formCreated(TForm& form) {
  TRect r{0, 0, form.Width(), form.Height()};
  // For example, on a 1024×768 desktop a 400×300 form is placed at 312,234. Any other position
  // stays at 0,0.
  if (form.WindowLayout().prop("position") == "desktopcenter") {
    r.left = (desktopWidth_ - r.width) / 2;
    r.top = (desktopHeight_ - r.height) / 2;
  }
  rects_[&form] = r;
}

void HeadlessBackend::controlChanged(TControl&) { ++changes; }

void HeadlessBackend::showForm(TForm& form) { ++timesShown[&form]; }

void HeadlessBackend::bringToFront(TForm& form) { ++timesBroughtToFront[&form]; }

void HeadlessBackend::hideForm(TForm&) {}

void HeadlessBackend::showModal(TForm& form) {
  ++timesShown[&form];
  if (onModal) onModal(form);
}

int HeadlessBackend::popupMenu(TForm&, int x, int y, const std::vector<TMenuItem>& items) {
  menus.push_back({x, y, items});
  // -1 stands for closing the menu without a choice.
  return onPopupMenu ? onPopupMenu(items) : -1;
}

std::string HeadlessBackend::chooseFolder(TForm&, const std::string& title,
                                         const std::string& startFolder) {
  pickers.push_back({title, startFolder});
  return onChooseFolder ? onChooseFolder(title, startFolder) : std::string();
}

// `operator[]` records and returns a zero rectangle for a form that `formCreated` never saw.
TRect HeadlessBackend::outerRect(const TForm& form) { return rects_[&form]; }

void HeadlessBackend::moveForm(TForm& form, int left, int top) {
  rects_[&form].left = left;
  rects_[&form].top = top;
}

// The form's address serves as its handle: it is distinct for each live form and needs no window.
std::uintptr_t HeadlessBackend::nativeHandle(const TForm& form) {
  return reinterpret_cast<std::uintptr_t>(&form);
}
