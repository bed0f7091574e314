#include "Win32Colours.h"

#include "Win32Backend.h"

Win32Colours Win32Colours::current() {
  HIGHCONTRASTA contrast{};
  contrast.cbSize = sizeof contrast;
  // A scheme whose text is lighter than its ground is one the user chose to read by (every
  // dark high-contrast scheme is); the flag alone is not enough where the system sets the
  // colours without it (Wine).
  auto light = [](COLORREF c) { return 299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c); };
  const bool high = (SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
                     (contrast.dwFlags & HCF_HIGHCONTRASTON)) ||
                    light(GetSysColor(COLOR_BTNTEXT)) > light(GetSysColor(COLOR_BTNFACE));
  if (!high) {
    // The skin.
    return {false,
            Win32Backend::kFace,
            RGB(0x1E, 0x1D, 0x26),
            GetSysColor(COLOR_WINDOW),
            RGB(0x1E, 0x1D, 0x26),
            RGB(0x4A, 0x51, 0xA6),
            RGB(255, 255, 255),
            GetSysColor(COLOR_GRAYTEXT),
            RGB(0xC8, 0xC9, 0xE4),
            RGB(0xF1, 0xF0, 0xF8),
            RGB(0x9A, 0x9E, 0xCF),
            RGB(0xD6, 0xD3, 0xEA),
            0,
            0};
  }
  // The scheme's pairs of ground and text, never one without the other.
  return {true,
          GetSysColor(COLOR_BTNFACE),
          GetSysColor(COLOR_BTNTEXT),
          GetSysColor(COLOR_WINDOW),
          GetSysColor(COLOR_WINDOWTEXT),
          GetSysColor(COLOR_HIGHLIGHT),
          GetSysColor(COLOR_HIGHLIGHTTEXT),
          GetSysColor(COLOR_GRAYTEXT),
          GetSysColor(COLOR_HIGHLIGHTTEXT),
          GetSysColor(COLOR_HIGHLIGHT),
          GetSysColor(COLOR_BTNTEXT),
          GetSysColor(COLOR_HIGHLIGHT),
          GetSysColor(COLOR_HIGHLIGHT),
          GetSysColor(COLOR_BTNTEXT)};
}
