#pragma once

#include <string>
#include <vector>

#include "ControlBackend.h"
#include "TControl.h"

// A group of radio buttons, one per item, at most one selected.
class TRadioGroup : public TControl {
public:
  TRadioGroup(TForm* form, TControl* parent, const LayoutControl& def);

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Item(int index) const { return items_.at(static_cast<size_t>(index)); }
  // Changing an item's text runs nothing.
  void SetItem(int index, const std::string& text);

  // What a screen reader says of an item's radio button: its text unless set otherwise (to
  // say what the group's pictures show of it). Setting it runs nothing.
  const std::string& ItemAccessibleName(int index) const;
  void SetItemAccessibleName(int index, const std::string& name);

  // What a tooltip and a screen reader tell of an item besides its name; empty by default.
  // Setting it runs nothing.
  const std::string& ItemDescription(int index) const {
    return itemDescriptions_.at(static_cast<size_t>(index));
  }
  void SetItemDescription(int index, const std::string& description);

  // -1 when nothing is selected.
  int ItemIndex() const { return itemIndex_; }
  // Selecting another item runs OnClick synchronously (nested when called inside it);
  // selecting the item already selected runs nothing.
  void SetItemIndex(int index);

  // Where item index's radio button stands in the group: one column, the usable height below
  // the caption line split into equal rows, the odd pixels shared above and below.
  TRect RowRect(int index) const;

  TNotifyEvent OnClick;
  // A context menu was asked for: by a right-click on a row, which selects it first, or by
  // the Menu key or Shift+F10, at the selected row.
  TContextPopupEvent OnContextPopup;
  // A key went down while the group has the focus (the Menu key and Shift+F10 excepted).
  TKeyEvent OnKeyDown;

  // The user picked an item (mouse or arrow keys).
  void userSelect(int index);
  // A right-click at (x, y) of the group, on the row of index or on none (-1).
  void userContextMenu(int index, int x, int y);
  void userKeyDown(std::uint16_t key, TShiftState shift);
  // The row the last context menu was asked for: the row right-clicked (which a click on a row
  // without an item leaves unselected), or the selected one from the keyboard; -1 for none.
  int PopupIndex() const { return popupIndex_; }

private:
  std::vector<std::string> items_;
  std::vector<std::string> itemNames_;
  std::vector<std::string> itemDescriptions_;
  int itemIndex_ = -1;
  int popupIndex_ = -1;
};
