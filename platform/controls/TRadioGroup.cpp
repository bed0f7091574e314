/*
 * Keeps a radio group's item texts, with a screen-reader name and a description for each item,
 * along with its selection and the row a context menu was asked for. User input records the focus
 * at once and then acts through the application's userEvent. SetItemIndex is where a selection
 * changes and OnClick runs. RowRect gives the row a keyboard-opened menu stands over.
 */
#include "TRadioGroup.h"

#include <stdexcept>

#include "TApplication.h"
#include "TForm.h"

TRadioGroup::TRadioGroup(TForm* form, TControl* parent, const LayoutControl& def)
    : TControl(form, parent, def),
      items_(def.items),
      itemNames_(def.items.size()),
      itemDescriptions_(def.items.size()) {}

const std::string& TRadioGroup::ItemAccessibleName(int index) const {
  const std::string& name = itemNames_.at(static_cast<size_t>(index));
  return name.empty() ? Item(index) : name;
}

void TRadioGroup::SetItemAccessibleName(int index, const std::string& name) {
  std::string& held = itemNames_.at(static_cast<size_t>(index));
  if (held == name) return;
  held = name;
  Changed();
}

void TRadioGroup::SetItemDescription(int index, const std::string& description) {
  std::string& held = itemDescriptions_.at(static_cast<size_t>(index));
  if (held == description) return;
  held = description;
  Changed();
}

void TRadioGroup::SetItem(int index, const std::string& text) {
  std::string& item = items_.at(static_cast<size_t>(index));
  if (item == text) return;
  item = text;
  Changed();
}

void TRadioGroup::SetItemIndex(int index) {
  if (index < -1 || index >= Count()) throw std::out_of_range("List index out of bounds");
  if (index == itemIndex_) return;
  itemIndex_ = index;
  // The backend hears of the new selection before OnClick runs, and the handler already sees the
  // new ItemIndex.
  Changed();
  if (OnClick) OnClick(this);
}

void TRadioGroup::userSelect(int index) {
  Form()->userFocus(this);
  App().userEvent([this, index] { SetItemIndex(index); });
}

void TRadioGroup::userContextMenu(int index, int x, int y) {
  Form()->userFocus(this);
  App().userEvent([this, index, x, y] {
    // A click on a row selects it first, running OnClick as a left click does.
    if (index >= 0 && index < Count()) SetItemIndex(index);
    // A click outside every row leaves the selection as it is and takes it, possibly -1, as the
    // popup row.
    popupIndex_ = index >= 0 && index < Count() ? index : ItemIndex();
    if (OnContextPopup) OnContextPopup(this, x, y);
  });
}

void TRadioGroup::userKeyDown(std::uint16_t key, TShiftState shift) {
  App().userEvent([this, key, shift] {
    // Only Shift held alone counts here; Ctrl+Shift+F10 goes on to OnKeyDown.
    if (key == VK_APPS || (key == VK_F10 && shift == ssShift)) {
      // From the keyboard the menu opens over the selected row.
      popupIndex_ = ItemIndex();
      const TRect row = RowRect(ItemIndex() >= 0 ? ItemIndex() : 0);
      if (OnContextPopup) OnContextPopup(this, row.left + row.width / 4, row.top + row.height / 2);
      return;
    }
    // The handler gets a copy of the key that it may change; the change goes no further.
    std::uint16_t k = key;
    if (OnKeyDown) OnKeyDown(this, k, shift);
  });
}

TRect TRadioGroup::RowRect(int index) const {
  // The caption line is the text height of the group's font: its character height plus the
  // two pixels of leading a face has at 96 dpi.
  const LayoutFont* font = Form()->WindowLayout().findFont(FontName());
  const int textHeight = font ? font->height + 2 : 13;
  // Example: a height of 105 and a font 11 high give a text height of 13 and 87 usable pixels.
  // Four items make rows of 21 with 3 pixels left over, so the first row starts at 13 + 1 + 1 = 15
  // and row 2 starts at 57.
  const int usable = Height() - textHeight - 5;
  const int row = usable / Count();
  const int first = textHeight + 1 + (usable % Count()) / 2;
  return {8, first + row * index, Width() - 10, row};
}
