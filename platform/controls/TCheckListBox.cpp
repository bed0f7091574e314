/*
 * Keeps the items, ticks and selection, calling Changed only on a real change; while updating_ is
 * above zero, changes are held back.
 */
#include "TCheckListBox.h"

#include "TForm.h"

void TCheckListBox::Add(const std::string& text) {
  items_.push_back({text, false, true});
  changed();
}

void TCheckListBox::SetChecked(int index, bool checked) {
  // at() throws std::out_of_range on a bad index.
  Entry& e = items_.at(static_cast<size_t>(index));
  if (e.checked == checked) return;
  e.checked = checked;
  changed();
}

void TCheckListBox::SetItemEnabled(int index, bool enabled) {
  Entry& e = items_.at(static_cast<size_t>(index));
  if (e.enabled == enabled) return;
  e.enabled = enabled;
  changed();
}

void TCheckListBox::Clear() {
  if (items_.empty() && itemIndex_ == -1) return;
  items_.clear();
  itemIndex_ = -1;
  changed();
}

void TCheckListBox::SetItemIndex(int index) {
  if (index < -1 || index >= Count()) return;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  changed();
}

bool TCheckListBox::userToggle(int index) {
  if (index < 0 || index >= Count()) return false;
  Form()->userFocus(this);
  SetItemIndex(index);
  Entry& e = items_[static_cast<size_t>(index)];
  // A disabled item still takes focus and selection; only its tick stays.
  if (!e.enabled) return false;
  e.checked = !e.checked;
  changed();
  return true;
}

void TCheckListBox::userSelect(int index) {
  Form()->userFocus(this);
  SetItemIndex(index);
}

void TCheckListBox::EndUpdate() {
  // A call at depth zero does nothing; from depth 2, only the second call sends the held change.
  if (updating_ == 0 || --updating_ > 0 || !heldBack_) return;
  heldBack_ = false;
  Changed();
}

void TCheckListBox::changed() {
  if (updating_ > 0) {
    heldBack_ = true;
    return;
  }
  Changed();
}
