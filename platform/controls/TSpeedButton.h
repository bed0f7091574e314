#pragma once

#include "TControl.h"

// A flat button with a picture; it never takes the focus.
class TSpeedButton : public TControl {
public:
  using TControl::TControl;

  TNotifyEvent OnClick;
  std::string Glyph() const { return Definition().prop("glyph"); }
  // What the button does, in a few words: its tooltip, and its name for a screen reader.
  std::string Hint() const { return Definition().prop("hint"); }

  void userClick();
};
