#include "WindowDpi.h"

#include "layout/Layout.h"

namespace {

struct DpiCalls {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using MetricForDpi = int(WINAPI*)(int, UINT);
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  DpiForWindow dpiForWindow = nullptr;
  MetricForDpi metricForDpi = nullptr;
  AdjustForDpi adjustForDpi = nullptr;

  DpiCalls() {
    HMODULE user = GetModuleHandleA("user32.dll");
    if (!user) return;
    // Through the plain function type, which every function pointer may be cast to and from.
    auto find = [user](const char* name) {
      return reinterpret_cast<void (*)()>(GetProcAddress(user, name));
    };
    dpiForWindow = reinterpret_cast<DpiForWindow>(find("GetDpiForWindow"));
    metricForDpi = reinterpret_cast<MetricForDpi>(find("GetSystemMetricsForDpi"));
    adjustForDpi = reinterpret_cast<AdjustForDpi>(find("AdjustWindowRectExForDpi"));
  }
};

const DpiCalls& dpiCalls() {
  static const DpiCalls calls;
  return calls;
}

}  // namespace

unsigned systemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

unsigned windowDpi(HWND window) {
  if (dpiCalls().dpiForWindow)
    if (const UINT dpi = dpiCalls().dpiForWindow(window)) return dpi;
  return systemDpi();
}

int metricAt(int index, unsigned dpi) {
  return dpiCalls().metricForDpi ? dpiCalls().metricForDpi(index, dpi) : GetSystemMetrics(index);
}

void adjustForDpi(RECT& rect, DWORD style, DWORD exStyle, unsigned dpi) {
  if (dpiCalls().adjustForDpi) {
    dpiCalls().adjustForDpi(&rect, style, FALSE, exStyle, dpi);
  } else {
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
}

int px(int pixelsAt96, unsigned dpi) { return scaleToDpi(pixelsAt96, static_cast<int>(dpi)); }
