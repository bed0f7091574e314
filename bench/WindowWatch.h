#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Watches an X display for a top-level window of a given name to become visible: mapped, and
// showing its picture. A program under Wine draws into memory and hands the display its
// window's picture when it next waits for input, so what the display shows is the measure of
// "visible", whatever the program did inside. The watch is made before the program starts, so
// that no map of its window is missed.
class WindowWatch {
public:
  // On the display that DISPLAY names. Throws std::runtime_error when it cannot be opened or
  // lacks the DAMAGE extension.
  WindowWatch();
  ~WindowWatch();
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // row by row, 0x00RRGGBB
    bool operator==(const Picture&) const = default;
  };
  struct Shown {
    long long atNs = 0;  // the monotonic clock when the display first showed the picture
    Picture picture;
  };

  // Waits for a window named `name` to be mapped and then to show `want`; without `want`, for
  // its picture to stay unchanged for settleMs, the moment it last changed being the answer.
  // Throws std::runtime_error when that does not happen within timeoutMs.
  Shown waitShown(const std::string& name, const Picture* want, int timeoutMs, int settleMs = 700);

  // How many pixels two pictures of one size differ in (all of them when the sizes differ).
  static long differingPixels(const Picture& a, const Picture& b);

private:
  struct State;
  State* state_;
};
