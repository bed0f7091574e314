#include "Win32ProgressDisplay.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <utility>

#include "Win32Accessible.h"
#include "WindowDpi.h"
#include "controls/ByteCounts.h"

namespace {

const char* const kClass = "MolvaneProgress";
const char* const kCopying = "Copying ";
const int kCancelId = 2;  // IDCANCEL: Escape presses it too
// The look at 96 dpi, in pixels scaled to the window's density: the least width of the client
// area, the least height of each line of text, the gap between the text and the bar, the bar's
// height and the least size of "Cancel". The rest follows from the measured texts.
const int kLeastWidth = 320;
const int kLeastTextHeight = 16;
const int kTextToBar = 8;
const int kBarHeight = 16;
const SIZE kLeastCancel{75, 25};
const DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
const DWORD kExStyle = WS_EX_DLGMODALFRAME;
// The bar counts in KiB so that a library of any size fits its int range.
int kib(std::uint64_t bytes) { return static_cast<int>(std::min<std::uint64_t>(bytes / 1024, 0x7FFFFFFF)); }

SIZE extent(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

// A screen DC measuring in a font.
class Measuring {
public:
  explicit Measuring(HGDIOBJ font) : dc(GetDC(nullptr)), old_(SelectObject(dc, font)) {}
  ~Measuring() {
    SelectObject(dc, old_);
    ReleaseDC(nullptr, dc);
  }
  Measuring(const Measuring&) = delete;
  Measuring& operator=(const Measuring&) = delete;
  const HDC dc;

private:
  HGDIOBJ old_;
};

// Dialog units in a font, as Windows works them out for a dialog: a quarter of the alphabet's
// average width across, an eighth of the character height down.
struct DialogUnits {
  int x, y;
  explicit DialogUnits(HDC dc) {
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    x = (extent(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx / 26 + 1) / 2;
    y = metrics.tmHeight;
  }
  int across(int units) const { return MulDiv(units, x, 4); }
  int down(int units) const { return MulDiv(units, y, 8); }
};

// A file's name as wide as room allows: whole, or with as much of its middle left out as needed.
std::string fitted(HDC dc, const std::string& file, int room) {
  if (extent(dc, file).cx <= room) return file;
  auto keeping = [&file](size_t kept) {
    return file.substr(0, (kept + 1) / 2) + "..." + file.substr(file.size() - kept / 2);
  };
  size_t least = 0, most = file.size() - 1;
  while (least < most) {
    const size_t kept = (least + most + 1) / 2;
    if (extent(dc, keeping(kept)).cx <= room) {
      least = kept;
    } else {
      most = kept - 1;
    }
  }
  return keeping(least);
}

}  // namespace

Win32ProgressDisplay::Win32ProgressDisplay(HINSTANCE instance, ULONGLONG refreshEvery)
    : instance_(instance), refreshEvery_(refreshEvery) {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSEXA cls{};
  if (!GetClassInfoExA(instance_, kClass, &cls)) {
    cls = {};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = windowProc;
    cls.hInstance = instance_;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = kClass;
    RegisterClassExA(&cls);
  }
}

Win32ProgressDisplay::~Win32ProgressDisplay() {
  end();
  if (font_) DeleteObject(font_);
}

void Win32ProgressDisplay::begin(const std::string& title, std::uint64_t totalBytes) {
  open(title, totalBytes);
  SendMessageA(bar_, PBM_SETRANGE32, 0, std::max(1, kib(totalBytes)));
}

void Win32ProgressDisplay::beginWaiting(const std::string& title, const std::string& text) {
  open(title, 0);
  // Nothing to count: the bar moves on its own.
  setMarquee(true);
  SetWindowTextA(text_, text.c_str());
}

void Win32ProgressDisplay::setMarquee(bool on) {
  const LONG_PTR style = GetWindowLongPtrA(bar_, GWL_STYLE);
  SetWindowLongPtrA(bar_, GWL_STYLE, on ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
  SendMessageA(bar_, PBM_SETMARQUEE, on ? TRUE : FALSE, 0);
}

bool Win32ProgressDisplay::pause(const std::string& title, const std::string& text,
                                 std::chrono::milliseconds upTo) {
  if (!window_) {
    if (text.empty()) {
      Sleep(static_cast<DWORD>(std::max<long long>(0, upTo.count())));
      return true;
    }
    beginWaiting(title, text);
    openedForPause_ = true;
    // The step has been waiting for half a second already.
    started_ -= 500;
  } else if (!text.empty() && !pausing_) {
    pausing_ = true;
    file_.clear();
    counts_.clear();
    SetWindowTextA(text_, text.c_str());
    SetWindowTextA(countsText_, "");
    setMarquee(true);
  }
  return wait({}, upTo);
}

void Win32ProgressDisplay::resume() {
  if (openedForPause_) {
    end();
    return;
  }
  if (pausing_ && window_) {
    pausing_ = false;
    setMarquee(false);
    SetWindowTextA(text_, "");
  }
}

void Win32ProgressDisplay::open(const std::string& title, std::uint64_t totalBytes) {
  end();
  total_ = totalBytes;
  cancelled_ = false;
  pausing_ = false;
  openedForPause_ = false;
  started_ = GetTickCount64();
  owner_ = GetActiveWindow();
  // Laid out for the density of the window it shows over, which is where it appears.
  dpi_ = owner_ ? windowDpi(owner_) : systemDpi();
  window_ = CreateWindowExA(kExStyle, kClass, title.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            0, 0, owner_, nullptr, instance_, this);
  file_.clear();
  counts_.clear();
  text_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                          0, 0, 0, 0, window_, nullptr, instance_, nullptr);
  countsText_ =
      CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0,
                      0, 0, 0, window_, nullptr, instance_, nullptr);
  bar_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_,
                         nullptr, instance_, nullptr);
  cancel_ = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                            0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelId)),
                            instance_, nullptr);
  layOut();
  // A screen reader reads the file being copied, how far the copy has come, and "Cancel".
  Win32Accessible::readAs(text_, ROLE_SYSTEM_STATICTEXT);
  Win32Accessible::readAs(countsText_, ROLE_SYSTEM_STATICTEXT);
  Win32Accessible::readAs(bar_, ROLE_SYSTEM_PROGRESSBAR);
  Win32Accessible::readAs(cancel_, ROLE_SYSTEM_PUSHBUTTON);
}

HFONT Win32ProgressDisplay::fontAt(unsigned dpi) const {
  // The dialog font, made for this density unless the system's own serves.
  if (dpi == systemDpi()) return nullptr;
  LOGFONTA look{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof look, &look);
  look.lfHeight = MulDiv(look.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi()));
  return CreateFontIndirectA(&look);
}

Win32ProgressDisplay::Geometry Win32ProgressDisplay::measure(HFONT font, unsigned dpi) const {
  Measuring in(font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  const DialogUnits units(in.dc);
  TEXTMETRICA metrics{};
  GetTextMetricsA(in.dc, &metrics);
  const int marginX = units.across(7);
  const int marginY = units.down(7);
  const SIZE label = extent(in.dc, "Cancel");
  const int cancelWidth =
      std::max(px(kLeastCancel.cx, dpi), static_cast<int>(label.cx) + 2 * units.across(4));
  const int cancelHeight =
      std::max(px(kLeastCancel.cy, dpi), static_cast<int>(metrics.tmHeight) + 2 * units.down(3));

  // The title beside the caption's close button, with room for an icon and a little either side.
  char title[256] = "";
  GetWindowTextA(window_, title, sizeof title);
  LOGFONTW captionLook = captionFontAt(dpi);
  HFONT caption = CreateFontIndirectW(&captionLook);
  int titleWidth = 0;
  {
    Measuring inCaption(caption ? static_cast<HGDIOBJ>(caption) : GetStockObject(SYSTEM_FONT));
    titleWidth = extent(inCaption.dc, title).cx;
  }
  if (caption) DeleteObject(caption);
  titleWidth += metricAt(SM_CXSIZE, dpi) + metricAt(SM_CXSMICON, dpi) + px(16, dpi);

  // The widest byte counts the total allows, so the window keeps its size as the counts grow.
  int countsWidth = 0;
  for (const std::string& counts : widestByteCounts(total_))
    countsWidth = std::max(countsWidth, static_cast<int>(extent(in.dc, counts).cx));

  Geometry g{};
  const int width = std::max(
      {px(kLeastWidth, dpi), titleWidth, 2 * marginX + cancelWidth, 2 * marginX + countsWidth});
  const int lineHeight = std::max(px(kLeastTextHeight, dpi), static_cast<int>(metrics.tmHeight));
  g.text = {marginX, marginY, width - marginX, marginY + lineHeight};
  g.counts = {marginX, g.text.bottom, width - marginX, g.text.bottom + lineHeight};
  g.bar = {marginX, g.counts.bottom + px(kTextToBar, dpi), width - marginX,
           g.counts.bottom + px(kTextToBar, dpi) + px(kBarHeight, dpi)};
  g.cancel = {width - marginX - cancelWidth, g.bar.bottom + units.down(7), width - marginX,
              g.bar.bottom + units.down(7) + cancelHeight};
  g.client = {width, g.cancel.bottom + marginY};
  return g;
}

void Win32ProgressDisplay::layOut() {
  HFONT font = fontAt(dpi_);
  const Geometry g = measure(font, dpi_);
  RECT frame{0, 0, g.client.cx, g.client.cy};
  adjustForDpi(frame, kStyle, kExStyle, dpi_);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const auto& [child, at] : {std::pair{text_, g.text}, std::pair{countsText_, g.counts},
                                  std::pair{bar_, g.bar}, std::pair{cancel_, g.cancel}})
    SetWindowPos(child, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  const HGDIOBJ shown = font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT);
  for (HWND w : {text_, countsText_, cancel_})
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(shown), TRUE);
  if (font_) DeleteObject(font_);
  font_ = font;
  showFile();
}

void Win32ProgressDisplay::showFile() {
  if (file_.empty()) return;
  RECT room;
  GetClientRect(text_, &room);
  Measuring in(reinterpret_cast<HGDIOBJ>(SendMessageA(text_, WM_GETFONT, 0, 0)));
  const std::string text = kCopying + fitted(in.dc, file_, room.right - extent(in.dc, kCopying).cx);
  SetWindowTextA(text_, text.c_str());
}

void Win32ProgressDisplay::show() {
  // Centred over the window the work was started from, or the desktop.
  RECT over;
  if (!owner_ || !GetWindowRect(owner_, &over)) SystemParametersInfoA(SPI_GETWORKAREA, 0, &over, 0);
  RECT mine;
  GetWindowRect(window_, &mine);
  const int width = mine.right - mine.left;
  const int height = mine.bottom - mine.top;
  SetWindowPos(window_, nullptr, std::max(0L, over.left + (over.right - over.left - width) / 2),
               std::max(0L, over.top + (over.bottom - over.top - height) / 2), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  // Modal: every other window of the program waits until the work ends.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM self) -> BOOL {
        auto* display = reinterpret_cast<Win32ProgressDisplay*>(self);
        if (w != display->window_ && IsWindowVisible(w) && IsWindowEnabled(w)) {
          display->disabled_.push_back(w);
          EnableWindow(w, FALSE);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(this));
  ShowWindow(window_, SW_SHOW);
  SetFocus(cancel_);
  NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, window_, OBJID_WINDOW, CHILDID_SELF);
}

bool Win32ProgressDisplay::update(const std::string& file, std::uint64_t doneBytes) {
  if (!window_) return !cancelled_;
  // Once it shows, the window is brought up to date every refreshEvery_ at most: each count and
  // bar position drawn is a repaint (under Wine, round trips to its server and the display), and
  // a copy reports every chunk. Before that nothing is drawn, and every report is taken.
  const ULONGLONG now = GetTickCount64();
  if (file == file_ && IsWindowVisible(window_) && now - refreshed_ < refreshEvery_ &&
      doneBytes < total_)
    return !cancelled_;
  refreshed_ = now;
  if (file != file_) {
    file_ = file;
    showFile();
  }
  std::string counts = byteCounts(doneBytes, total_);
  if (counts != counts_) {
    counts_ = std::move(counts);
    SetWindowTextA(countsText_, counts_.c_str());
  }
  SendMessageA(bar_, PBM_SETPOS, static_cast<WPARAM>(kib(std::min(doneBytes, total_))), 0);
  if (!IsWindowVisible(window_) && GetTickCount64() - started_ >= 500) show();
  pumpMessages();
  return !cancelled_;
}

bool Win32ProgressDisplay::wait(const std::vector<ProcessEndSignal>& endSignals,
                                std::chrono::milliseconds upTo) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max<long long>(0, upTo.count()));
  std::vector<HANDLE> handles;
  for (ProcessEndSignal signal : endSignals) handles.push_back(reinterpret_cast<HANDLE>(signal));
  // One slot is the message queue's.
  if (handles.size() > MAXIMUM_WAIT_OBJECTS - 1) handles.resize(MAXIMUM_WAIT_OBJECTS - 1);
  while (window_ && !cancelled_) {
    const ULONGLONG now = GetTickCount64();
    if (!IsWindowVisible(window_) && now - started_ >= 500) show();
    if (now >= deadline) break;
    ULONGLONG timeout = deadline - now;
    if (!IsWindowVisible(window_)) timeout = std::min(timeout, started_ + 500 - now);
    // Once the program has been told to quit, the quit message stays queued for the message
    // loop: only the processes are waited on then.
    const DWORD woken =
        quitting_ ? WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                           FALSE, static_cast<DWORD>(timeout))
                  : MsgWaitForMultipleObjectsEx(static_cast<DWORD>(handles.size()),
                                                handles.data(), static_cast<DWORD>(timeout),
                                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (!quitting_ && woken == WAIT_OBJECT_0 + handles.size()) {
      pumpMessages();
    } else if (woken != WAIT_TIMEOUT) {
      // A process ended (or its handle can no longer be waited on): the caller looks again.
      break;
    }
  }
  return !cancelled_;
}

void Win32ProgressDisplay::pumpMessages() {
  // Lets the window draw itself and the "Cancel" button be pressed.
  MSG message;
  while (window_ && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Handed back to the message loop, which ends the program once the work is done.
      PostQuitMessage(static_cast<int>(message.wParam));
      quitting_ = true;
      break;
    }
    if (IsDialogMessageA(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void Win32ProgressDisplay::end() {
  pausing_ = false;
  openedForPause_ = false;
  for (HWND w : disabled_) EnableWindow(w, TRUE);
  disabled_.clear();
  if (window_) {
    HWND w = window_;
    window_ = nullptr;
    // The end of the copy, for a screen reader: the window it read goes.
    if (IsWindowVisible(w)) NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, w, OBJID_WINDOW, CHILDID_SELF);
    DestroyWindow(w);
  }
  if (owner_ && IsWindow(owner_)) SetActiveWindow(owner_);
  owner_ = nullptr;
}

LRESULT CALLBACK Win32ProgressDisplay::windowProc(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32ProgressDisplay*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self) {
    if ((message == WM_COMMAND && LOWORD(wParam) == kCancelId) || message == WM_CLOSE) {
      self->cancelled_ = true;
      EnableWindow(self->cancel_, FALSE);
      return 0;
    }
    if (message == kGetDpiScaledSizeMessage && self->window_ == window) {
      // Asked before a move to a screen of another density: the size laid out for it.
      const unsigned to = LOWORD(wParam);
      HFONT font = self->fontAt(to);
      const Geometry g = self->measure(font, to);
      if (font) DeleteObject(font);
      RECT frame{0, 0, g.client.cx, g.client.cy};
      adjustForDpi(frame, kStyle, kExStyle, to);
      *reinterpret_cast<SIZE*>(lParam) = {frame.right - frame.left, frame.bottom - frame.top};
      return TRUE;
    }
    if (message == kDpiChangedMessage && self->window_ == window) {
      // Moved to a screen of another density: laid out again, in the rectangle suggested.
      self->dpi_ = LOWORD(wParam);
      self->layOut();
      const RECT& r = *reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
