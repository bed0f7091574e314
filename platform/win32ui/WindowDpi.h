#pragma once

#include <windows.h>

// The density a window is drawn at, and the system's measures at a density. Windows 10 (1607
// and later) tells them per window and per density; the calls are looked up when first needed so
// that the program still runs on older systems, where every window has the system's density.

// WM_DPICHANGED and WM_GETDPISCALEDSIZE, which older headers lack.
constexpr UINT kDpiChangedMessage = 0x02E0;
constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;

// The system's density, in dots per inch (96 when the screen says nothing).
unsigned systemDpi();
// The density of the screen a window stands on.
unsigned windowDpi(HWND window);
// GetSystemMetrics at a density.
int metricAt(int index, unsigned dpi);
// AdjustWindowRectEx at a density: the frame a window of these styles has around a client area.
void adjustForDpi(RECT& rect, DWORD style, DWORD exStyle, unsigned dpi);
// The font of window captions at a density.
LOGFONTW captionFontAt(unsigned dpi);
// A length of a layout, in pixels at 96 dpi, at a density (scaleToDpi).
int px(int pixelsAt96, unsigned dpi);
