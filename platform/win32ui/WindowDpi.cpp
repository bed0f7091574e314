/*
 * Looks up the per-density calls of user32 once, at first use, and answers density questions
 * through them. Where a lookup found nothing, it falls back to the system-wide calls. Every public
 * function goes through dpiCalls(), so each call chooses its path by whether its pointer is null.
 */
#include "WindowDpi.h"

#include "layout/Layout.h"

namespace {

// Holds the looked-up entry points. A null pointer means the call is absent, and its caller takes
// the older, system-density path.
struct DpiCalls {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using MetricForDpi = int(WINAPI*)(int, UINT);
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  using ParametersForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  DpiForWindow dpiForWindow = nullptr;
  MetricForDpi metricForDpi = nullptr;
  AdjustForDpi adjustForDpi = nullptr;
  ParametersForDpi parametersForDpi = nullptr;

  DpiCalls() {
    HMODULE user = GetModuleHandleA("user32.dll");
    // Without the module handle all four pointers stay null, and every function below uses its
    // fallback.
    if (!user) return;
    // Through the plain function type, which every function pointer may be cast to and from.
    auto find = [user](const char* name) {
      return reinterpret_cast<void (*)()>(GetProcAddress(user, name));
    };
    dpiForWindow = reinterpret_cast<DpiForWindow>(find("GetDpiForWindow"));
    metricForDpi = reinterpret_cast<MetricForDpi>(find("GetSystemMetricsForDpi"));
    adjustForDpi = reinterpret_cast<AdjustForDpi>(find("AdjustWindowRectExForDpi"));
    parametersForDpi = reinterpret_cast<ParametersForDpi>(find("SystemParametersInfoForDpi"));
  }
};

const DpiCalls& dpiCalls() {
  // A function-local static is built once, on the first call, and the language guards that
  // initialization across threads.
  static const DpiCalls calls;
  return calls;
}

}  // namespace

unsigned systemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // A device that reports zero or less gives 96.
  return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

unsigned windowDpi(HWND window) {
  // GetDpiForWindow answers 0 for a handle it cannot use; that answer and a missing call both give
  // the system density.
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

LOGFONTW captionFontAt(unsigned dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (dpiCalls().parametersForDpi &&
      dpiCalls().parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
    return metrics.lfCaptionFont;
  // Older systems give the system's density only: the font's height scaled from it.
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // For example, a height of -12 at a system density of 96, asked for at 144, becomes MulDiv(-12,
  // 144, 96) = -18; MulDiv rounds to the nearest integer.
  metrics.lfCaptionFont.lfHeight =
      MulDiv(metrics.lfCaptionFont.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi()));
  return metrics.lfCaptionFont;
}

int px(int pixelsAt96, unsigned dpi) { return scaleToDpi(pixelsAt96, static_cast<int>(dpi)); }
