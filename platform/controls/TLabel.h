#pragma once

#include "TControl.h"

class TLabel : public TControl {
public:
  using TControl::TControl;
  // The control the label names, for a screen reader: its name in the layout, or empty.
  std::string FocusControl() const { return Definition().prop("focuscontrol"); }
};
