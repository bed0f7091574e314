#pragma once

#include <windows.h>

// The colours the Win32 backend draws with: the skin's own, or, while the user has high
// contrast on, the system's, so that every text, the locked rows and the lamp follow the
// user's scheme.
struct Win32Colours {
  bool highContrast = false;
  COLORREF face;         // the windows' ground
  COLORREF text;         // every text on it, headings included under high contrast
  COLORREF listGround;   // the file list's rows
  COLORREF listText;
  COLORREF selection;    // a selected row's ground
  COLORREF selectionText;
  COLORREF locked;       // a locked row's text
  COLORREF lockedSelected;
  COLORREF hotFace, hotBorder, pressedFace;  // a picture button under the pointer, held down
  COLORREF lampFace, lampEdge;               // the lamp, drawn in these under high contrast

  // The colours for the user's setting now (SPI_GETHIGHCONTRAST).
  static Win32Colours current();
  bool operator==(const Win32Colours&) const = default;
};
