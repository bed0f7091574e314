/*
 * Finds a top-level X window by its title when it maps, then follows its DAMAGE reports. After
 * each burst of changes it grabs the whole window image and compares it with the wanted picture.
 * The constructor opens the display, checks for DAMAGE and listens on the root for structure
 * events, so a later map is reported. waitShown drains the pending events, grabs once per drain in
 * which damage was seen, and otherwise polls the connection in 20 ms steps. It returns once the
 * picture matches or settles, and throws once the deadline passes.
 */
#include "WindowWatch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <cstring>
#include <ctime>
#include <stdexcept>

namespace {

// Monotonic nanoseconds: 3 s and 5 ns give 3000000005.
long long nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// A window that went away while it was looked at is no fault of the watch.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

struct WindowWatch::State {
  Display* display = nullptr;
  int damageEvent = 0;
};

WindowWatch::WindowWatch() : state_(new State) {
  state_->display = XOpenDisplay(nullptr);
  if (!state_->display) {
    delete state_;
    throw std::runtime_error("cannot open the X display that DISPLAY names");
  }
  int damageError = 0;
  if (!XDamageQueryExtension(state_->display, &state_->damageEvent, &damageError)) {
    XCloseDisplay(state_->display);
    delete state_;
    throw std::runtime_error("the X display has no DAMAGE extension");
  }
  // This handler is process-wide and replaces Xlib's default one, which exits the program on an
  // error.
  XSetErrorHandler(ignoreErrors);
  XSelectInput(state_->display, DefaultRootWindow(state_->display), SubstructureNotifyMask);
  // The sync makes the server apply the root selection before the constructor returns, so no map
  // that follows is missed.
  XSync(state_->display, False);
}

WindowWatch::~WindowWatch() {
  XCloseDisplay(state_->display);
  delete state_;
}

long WindowWatch::differingPixels(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height)
    return static_cast<long>(std::max(a.pixels.size(), b.pixels.size()));
  long differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) differing += a.pixels[i] != b.pixels[i];
  return differing;
}

WindowWatch::Shown WindowWatch::waitShown(const std::string& name, const Picture* want,
                                          int timeoutMs, int settleMs) {
  Display* d = state_->display;
  const long long deadline = nowNs() + static_cast<long long>(timeoutMs) * 1000000;
  Window window = 0;
  Damage damage = 0;
  Shown last;
  long long quietSince = 0;

  auto grab = [&]() -> bool {
    XWindowAttributes attributes;
    // Grabbing fails for a window that is not viewable or has gone away. Any resulting X error is
    // swallowed by ignoreErrors.
    if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable)
      return false;
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    Picture p;
    p.width = attributes.width;
    p.height = attributes.height;
    p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    // Each pixel is masked to its low 24 bits, so padding or alpha bits never upset equality.
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] =
            static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    last.picture = std::move(p);
    return true;
  };
  // Looks at the window's picture after the changes that came at `at`: done when it is the
  // one wanted.
  auto look = [&](long long at) -> bool {
    if (!grab()) return false;
    last.atNs = at;
    // The settle time restarts at every successful grab, so it runs from the last change seen.
    quietSince = nowNs();
    return want && last.picture == *want;
  };

  for (;;) {
    long long seenAt = 0;
    // The whole queue is drained before one grab, so a burst of damage costs a single image.
    // seenAt keeps the time of its last report.
    while (XPending(d)) {
      XEvent event;
      XNextEvent(d, &event);
      const long long at = nowNs();
      // Only the first map whose title equals name is taken. Maps of other windows, and any later
      // maps, are passed over.
      if (!window && event.type == MapNotify) {
        char* title = nullptr;
        if (XFetchName(d, event.xmap.window, &title) && title && name == title) {
          window = event.xmap.window;
          // ReportNonEmpty sends one notify when the damaged region turns non-empty, so the region
          // must be emptied again after each report.
          damage = XDamageCreate(d, window, XDamageReportNonEmpty);
          // The sync makes the damage object exist before the first grab, so any drawing after
          // that grab is reported.
          XSync(d, False);
          // What was drawn before the watch began counts from the map.
          if (look(at)) {
            XDamageDestroy(d, damage);
            return last;
          }
        }
        if (title) XFree(title);
      } else if (window && event.type == state_->damageEvent + XDamageNotify) {
        seenAt = at;
      }
    }
    if (seenAt) {
      // Subtracting with no repair or parts empties the whole region, which lets the next drawing
      // report again.
      XDamageSubtract(d, damage, 0, 0);
      if (look(seenAt)) {
        XDamageDestroy(d, damage);
        return last;
      }
    }
    const long long now = nowNs();
    // Only without want: the result is returned after settleMs of quiet, 700 ms by default. Its
    // atNs is the time of the last changes seen.
    if (!want && window && quietSince && now - quietSince >= static_cast<long long>(settleMs) * 1000000) {
      XDamageDestroy(d, damage);
      return last;
    }
    if (now >= deadline) {
      if (damage) XDamageDestroy(d, damage);
      throw std::runtime_error(!window ? "no window named \"" + name + "\" was mapped"
                                       : "the window \"" + name + "\" never showed the picture wanted");
    }
    // Waits up to 20 ms for data on the X connection. The result is ignored because the loop
    // checks XPending again.
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    ::poll(&fd, 1, 20);
  }
}
