// Both windows at the screen's density: every length of the layout scaled by dpi / 96 (the
// edges, in window coordinates, halves rounded away from zero), fonts at their point sizes, the
// pictures drawn for the density, and no text cut off. scripts/test-windows-ui runs this suite
// with Wine set to 96, 144 and 192 dpi; every expectation is worked out from the layout data and
// the density, never written down for one of them. A window moved to a screen of another density
// is told so by WM_DPICHANGED, which the tests send themselves: Wine gives every screen the
// same density.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CaseNames.h"
#include "DrawingSupport.h"
#include "EmbeddedResources.h"
#include "Win32BackendFixture.h"
#include "win32ui/Win32ProgressDisplay.h"

namespace {

const UINT kDpiChanged = 0x02E0;        // WM_DPICHANGED
const UINT kGetDpiScaledSize = 0x02E4;  // WM_GETDPISCALEDSIZE

int screenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

using MetricForDpi = int(WINAPI*)(int, UINT);
using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

template <class F>
F user32(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

int metricAt(int index, int dpi) {
  static const auto forDpi = user32<MetricForDpi>("GetSystemMetricsForDpi");
  return forDpi ? forDpi(index, static_cast<UINT>(dpi)) : GetSystemMetrics(index);
}

// A rectangle of the layout, in window coordinates at 96 dpi, as it stands at a density.
RECT scaledRect(int left, int top, int width, int height, int dpi) {
  return {scaleToDpi(left, dpi), scaleToDpi(top, dpi), scaleToDpi(left + width, dpi),
          scaleToDpi(top + height, dpi)};
}

RECT scaledRect(const TControl& c, int dpi) {
  return scaledRect(c.WindowLeft(), c.WindowTop(), c.Width(), c.Height(), dpi);
}

std::string show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// A text in a window's own font: its width and the font's cell height.
SIZE textSize(HWND w, const std::string& text) {
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(w, WM_GETFONT, 0, 0)));
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return {extent.cx, metrics.tmHeight};
}

LONG fontHeight(HWND w) {
  LOGFONTA font{};
  auto handle = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
  if (!handle || !GetObjectA(handle, sizeof font, &font)) return 0;
  return font.lfHeight;
}

SIZE iconSize(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return {0, 0};
  BITMAP colour{};
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof colour, &colour);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return {colour.bmWidth, info.hbmColor ? colour.bmHeight : colour.bmHeight / 2};
}

class Win32BackendDpi : public Win32BackendTest {
protected:
  const int dpi = screenDpi();
  int s(int pixels) const { return scaleToDpi(pixels, dpi); }

  // Every control of a form stands at its layout rectangle scaled; labels may be wider and
  // taller, to fit their text. Radio buttons follow the row rule, scaled.
  void expectLaidOut(TForm& form, int at) {
    for (const auto& c : form.Controls()) {
      SCOPED_TRACE(form.Name() + "." + c->Name() + " at " + std::to_string(at) + " dpi");
      const RECT want = scaledRect(*c, at);
      const RECT got = placeOf(backend.windowOf(*c));
      EXPECT_EQ(got.left, want.left) << show(got) << " instead of " << show(want);
      EXPECT_EQ(got.top, want.top) << show(got) << " instead of " << show(want);
      if (c->Kind() == "TLabel") {
        EXPECT_GE(got.right, want.right);
        EXPECT_GE(got.bottom, want.bottom);
      } else {
        EXPECT_EQ(got.right, want.right) << show(got) << " instead of " << show(want);
        EXPECT_EQ(got.bottom, want.bottom) << show(got) << " instead of " << show(want);
      }
      if (c->Kind() != "TRadioGroup") continue;
      auto& group = static_cast<TRadioGroup&>(*c);
      for (int i = 0; i < group.Count(); ++i) {
        const TRect row = group.RowRect(i);
        const RECT rowWant = scaledRect(c->WindowLeft() + row.left, c->WindowTop() + row.top,
                                        row.width, row.height, at);
        const RECT rowGot = placeOf(backend.radioButton(group, i));
        EXPECT_TRUE(EqualRect(&rowGot, &rowWant)) << "row " << i << ": " << show(rowGot) << " instead of " << show(rowWant);
      }
    }
  }

  void expectFontsAt(TForm& form, int at) {
    for (const auto& c : form.Controls()) {
      const Layout& layout = form.WindowLayout();
      const LayoutFont* font = layout.findFont(c->FontName().empty() ? layout.font : c->FontName());
      ASSERT_NE(font, nullptr) << c->Name();
      EXPECT_EQ(fontHeight(backend.windowOf(*c)), -font->heightAt(at))
          << form.Name() << "." << c->Name() << " at " << at << " dpi";
    }
  }
};

TEST_F(Win32BackendDpi, TheWindowsAreLaidOutForTheScreensDensity) {
  EXPECT_EQ(backend.dpiOf(main), static_cast<unsigned>(dpi));
  EXPECT_EQ(backend.dpiOf(dialog), static_cast<unsigned>(dpi));
}

TEST_F(Win32BackendDpi, TheMainWindowsClientAreaAndTheDialogsOuterSizeScale) {
  RECT client;
  GetClientRect(window(main), &client);
  EXPECT_EQ(client.right, s(356));
  EXPECT_EQ(client.bottom, s(287));
  RECT outer;
  GetWindowRect(window(dialog), &outer);
  EXPECT_EQ(outer.right - outer.left, s(303));
  EXPECT_EQ(outer.bottom - outer.top, s(69));
}

TEST_F(Win32BackendDpi, EveryControlStandsAtItsLayoutRectangleScaled) {
  expectLaidOut(main, dpi);
  expectLaidOut(dialog, dpi);
}

// The lamp's rule: the image steps 24 layout pixels a slot, its top 2 below the row's top, and
// the lamp in its drawing sits level with the slot's radio button, a little above the middle.
TEST_F(Win32BackendDpi, TheLampFollowsTheRowsAtTheScreensDensity) {
  auto* image = main.Control<TImage>("Image1");
  auto* group = main.Control<TRadioGroup>("LibGroup");
  const ResourceBitmap lamp(pictureForDpi(image->Picture(), dpi).name);
  // The lamp's own rows in its drawing: the outline's green.
  int lampTop = -1, lampBottom = -1;
  for (int y = 0; y < lamp.height; ++y)
    for (int x = 0; x < lamp.width; ++x)
      if (lamp.at(x, y) == RGB(0, 127, 0)) {
        if (lampTop < 0) lampTop = y;
        lampBottom = y;
      }
  ASSERT_GE(lampTop, 0);
  for (int slot = 0; slot < 5; ++slot) {
    SCOPED_TRACE(slot);
    image->SetTop(48 + 24 * slot);
    const RECT r = placeOf(hwnd("Image1"));
    EXPECT_EQ(r.top, s(48 + 24 * slot));
    EXPECT_EQ(r.left, s(176));
    const RECT row = placeOf(backend.radioButton(*group, slot));
    const double lampMiddle = r.top + (lampTop + lampBottom + 1) / 2.0;
    const double rowMiddle = (row.top + row.bottom) / 2.0;
    EXPECT_GE(lampMiddle, rowMiddle - 3.5 * dpi / 96) << "level with the radio button";
    EXPECT_LE(lampMiddle, rowMiddle) << "not below the row's middle";
    EXPECT_LT(r.top + lampBottom, s(171)) << "inside the group";
  }
}

TEST_F(Win32BackendDpi, FontsTakeTheirPointSizesAtTheScreensDensity) {
  expectFontsAt(main, dpi);
  expectFontsAt(dialog, dpi);
}

TEST_F(Win32BackendDpi, NoLabelOrButtonTextIsClipped) {
  const int box = metricAt(SM_CXMENUCHECK, dpi);
  for (TForm* form : {&main, &dialog}) {
    for (const auto& c : form->Controls()) {
      const std::string& kind = c->Kind();
      SCOPED_TRACE(form->Name() + "." + c->Name());
      HWND w = backend.windowOf(*c);
      RECT r;
      GetClientRect(w, &r);
      if (kind == "TLabel") {
        const SIZE text = textSize(w, c->Caption());
        EXPECT_LE(text.cx, r.right);
        EXPECT_LE(text.cy, r.bottom);
      } else if (kind == "TButton") {
        const SIZE text = textSize(w, c->Caption());
        EXPECT_LE(text.cx + s(8), r.right) << "with room for the frame";
        EXPECT_LE(text.cy + s(4), r.bottom);
      } else if (kind == "TCheckBox") {
        const SIZE text = textSize(w, c->Caption());
        EXPECT_LE(box + s(4) + text.cx, r.right) << "the box, a gap and the text";
        EXPECT_LE(text.cy, r.bottom);
      } else if (kind == "TRadioGroup") {
        auto& group = static_cast<TRadioGroup&>(*c);
        for (int i = 0; i < group.Count(); ++i) {
          HWND radio = backend.radioButton(group, i);
          RECT row;
          GetClientRect(radio, &row);
          const SIZE text = textSize(radio, group.Item(i));
          EXPECT_LE(box + s(4) + text.cx, row.right) << "row " << i;
          EXPECT_LE(text.cy, row.bottom) << "row " << i;
        }
      }
    }
  }
  // Headings stay clear of their neighbours and inside the window.
  RECT client;
  GetClientRect(window(main), &client);
  EXPECT_LE(placeOf(hwnd("Label1")).right, placeOf(hwnd("CheckListBox1")).right);
  EXPECT_LT(placeOf(hwnd("Label2")).right, client.right);
  EXPECT_LT(placeOf(hwnd("Label3")).right, placeOf(hwnd("CheckBox1")).right);
}

TEST_F(Win32BackendDpi, TheFileListsRowsAndTickColumnScale) {
  fillList();
  HWND view = hwnd("CheckListBox1");
  EXPECT_EQ(SendMessageA(view, LB_GETITEMHEIGHT, 0, 0), s(13));
  auto click = [&](int x, int item) {
    const LPARAM at = MAKELPARAM(s(x), s(item * 13 + 6));
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(view, WM_LBUTTONUP, 0, at);
  };
  click(12, 1);
  EXPECT_TRUE(list().Checked(1)) << "the tick box's right edge";
  EXPECT_EQ(list().ItemIndex(), 1);
  click(17, 2);
  EXPECT_FALSE(list().Checked(2)) << "the text is no tick box";
  EXPECT_EQ(list().ItemIndex(), 2);
}

TEST_F(Win32BackendDpi, TheTitleBarAndTaskBarIconsHaveTheSizesOfTheDensity) {
  for (HWND w : {window(main), window(dialog)}) {
    const SIZE big = iconSize(reinterpret_cast<HICON>(SendMessageA(w, WM_GETICON, ICON_BIG, 0)));
    const SIZE small = iconSize(reinterpret_cast<HICON>(SendMessageA(w, WM_GETICON, ICON_SMALL, 0)));
    EXPECT_EQ(big.cx, metricAt(SM_CXICON, dpi));
    EXPECT_EQ(big.cy, metricAt(SM_CXICON, dpi));
    EXPECT_EQ(small.cx, metricAt(SM_CXSMICON, dpi));
    EXPECT_EQ(small.cy, metricAt(SM_CXSMICON, dpi));
  }
}

// What the backend draws itself, drawn into a bitmap of the test's own at the control's size.
class Win32BackendDpiDrawing : public Win32BackendDpi {
protected:
  void draw(HWND control, UINT type, const RECT& r, HDC dc) {
    DRAWITEMSTRUCT d{type, static_cast<UINT>(GetDlgCtrlID(control)), 0, ODA_DRAWENTIRE, 0, control, dc, r, 0};
    SendMessageA(GetParent(control), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
  }
};

// The drawing for the density: at 144 and 192 dpi the one made for it, centred unscaled (the
// halves of an overhang rounded toward zero), its ground letting the face show through.
TEST_F(Win32BackendDpiDrawing, GlyphsAreTheDrawingsForTheDensityCentredWithTheirGroundTransparent) {
  for (const char* name : {"SpeedButton1", "SpeedButton2"}) {
    SCOPED_TRACE(name);
    const ScaledPicture chosen = pictureForDpi(main.Control<TSpeedButton>(name)->Glyph(), dpi);
    if (dpi == 144 || dpi == 192) {
      EXPECT_EQ(chosen.percent * 96, dpi * 100) << chosen.name;
    }
    const ResourceBitmap glyph(chosen.name);
    RECT button;
    GetClientRect(hwnd(name), &button);
    Canvas canvas(button.right, button.bottom);
    draw(hwnd(name), ODT_BUTTON, button, canvas.dc);
    const auto [glyphPixels, mismatches] =
        checkGlyph(canvas, button.right, button.bottom, glyph, Win32Backend::kFace);
    EXPECT_GT(glyphPixels, 100 * dpi / 96 * dpi / 96) << "the picture shows";
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(Win32BackendDpiDrawing, TheIndicatorIsItsDrawingForTheDensityOpaqueFromItsTopLeft) {
  const ScaledPicture chosen = pictureForDpi(main.Control<TImage>("Image1")->Picture(), dpi);
  if (dpi == 144 || dpi == 192) {
    EXPECT_EQ(chosen.percent * 96, dpi * 100) << chosen.name;
  }
  const ResourceBitmap lamp(chosen.name);
  RECT r;
  GetClientRect(hwnd("Image1"), &r);
  Canvas canvas(r.right, r.bottom);
  draw(hwnd("Image1"), ODT_STATIC, r, canvas.dc);
  int mismatches = 0;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) {
      const COLORREF expected =
          x < lamp.width && y < lamp.height ? lamp.at(x, y) : Win32Backend::kFace;
      mismatches += canvas.at(x, y) != expected;
    }
  EXPECT_EQ(mismatches, 0);
}

// Moved to a screen of another density, a window asks for its exact size there, takes the
// rectangle the system suggests and lays everything out again: places, fonts, rows, icons.
class Win32BackendDpiChange : public Win32BackendDpi, public ::testing::WithParamInterface<int> {};

TEST_P(Win32BackendDpiChange, ReLaysOutTheWindowsAndTakesTheSuggestedRectangle) {
  const int to = GetParam();
  static const auto adjust = user32<AdjustForDpi>("AdjustWindowRectExForDpi");
  ASSERT_NE(adjust, nullptr) << "Wine and Windows 10 have it";
  for (TForm* form : {&main, &dialog}) {
    SCOPED_TRACE(form->Name());
    HWND w = window(*form);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrA(w, GWL_EXSTYLE));

    SIZE asked{0, 0};
    const LRESULT answered = SendMessageA(w, kGetDpiScaledSize, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(&asked));
    if (form == &main) {
      // The fixed frame keeps the client area exactly scaled.
      RECT frame{0, 0, scaleToDpi(356, to), scaleToDpi(287, to)};
      adjust(&frame, style, FALSE, exStyle, static_cast<UINT>(to));
      EXPECT_TRUE(answered);
      EXPECT_EQ(asked.cx, frame.right - frame.left);
      EXPECT_EQ(asked.cy, frame.bottom - frame.top);
    } else {
      // At its own size the dialog asks for its own size there: Wine's frame leaves the client
      // area it was laid out in, so that is the layout's outer size, scaled.
      EXPECT_TRUE(answered);
      EXPECT_EQ(asked.cx, scaleToDpi(303, to));
      EXPECT_EQ(asked.cy, scaleToDpi(69, to));
    }

    const RECT suggested{40, 30, 40 + asked.cx, 30 + asked.cy};
    SendMessageA(w, kDpiChanged, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
    RECT now;
    GetWindowRect(w, &now);
    EXPECT_TRUE(EqualRect(&now, &suggested)) << show(now) << " instead of " << show(suggested);
    EXPECT_EQ(backend.dpiOf(*form), static_cast<unsigned>(to));
    expectLaidOut(*form, to);
    expectFontsAt(*form, to);
    const SIZE small = iconSize(reinterpret_cast<HICON>(SendMessageA(w, WM_GETICON, ICON_SMALL, 0)));
    EXPECT_EQ(small.cx, metricAt(SM_CXSMICON, to));
  }
  // The file list's rows and the lamp's place follow as well.
  EXPECT_EQ(SendMessageA(hwnd("CheckListBox1"), LB_GETITEMHEIGHT, 0, 0), scaleToDpi(13, to));
  main.Control<TImage>("Image1")->SetTop(48 + 24 * 3);
  EXPECT_EQ(placeOf(hwnd("Image1")).top, scaleToDpi(120, to));
}

INSTANTIATE_TEST_SUITE_P(Win32BackendDpi, Win32BackendDpiChange, ::testing::Values(96, 120, 144, 192),
                         [](const auto& target) { return "To" + std::to_string(target.param) + "Dpi"; });

// A dialog the user has resized keeps its proportions: the system scales what it has.
TEST_F(Win32BackendDpi, ADialogTheUserResizedLeavesItsScalingToTheSystem) {
  HWND w = window(dialog);
  RECT outer;
  GetWindowRect(w, &outer);
  SetWindowPos(w, nullptr, 0, 0, outer.right - outer.left + s(40), outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SIZE asked{0, 0};
  EXPECT_FALSE(SendMessageA(w, kGetDpiScaledSize, 192, reinterpret_cast<LPARAM>(&asked)));
}

// The name dialog was laid out as 303 x 69 around the classic sizeable frame (borders of 4
// pixels, a caption of 19), so its controls stand in 295 x 42; "Cancel" ends at 33. Windows 10
// draws that frame thicker (borders of 8, a caption of 23 at 96 dpi): there the window grows
// until that client area fits. Wine's frame is made as thick for the test through the system's
// non-client metrics, then given back; the windows are made after.
struct SystemFrame {
  const char* what;
  int extra;  // pixels at 96 dpi added to the border and to the caption
};

void PrintTo(const SystemFrame& c, std::ostream* os) { *os << c.what; }

class ThickerFrame {
public:
  explicit ThickerFrame(int extra) {
    saved_.cbSize = sizeof saved_;
    if (!extra || !SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof saved_, &saved_, 0)) return;
    NONCLIENTMETRICSW thick = saved_;
    thick.iBorderWidth += extra;
    thick.iCaptionHeight += extra;
    set_ = SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof thick, &thick, 0);
  }
  ~ThickerFrame() {
    if (set_) SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof saved_, &saved_, 0);
  }
  ThickerFrame(const ThickerFrame&) = delete;
  ThickerFrame& operator=(const ThickerFrame&) = delete;
  bool set() const { return set_; }

private:
  NONCLIENTMETRICSW saved_{};
  bool set_ = false;
};

class Win32BackendDpiFrame : public ::testing::TestWithParam<SystemFrame> {
protected:
  const int dpi = screenDpi();
  int s(int pixels) const { return scaleToDpi(pixels, dpi); }
  HWND dialogWindow() { return reinterpret_cast<HWND>(backend.nativeHandle(dialog)); }

  // The frame the system draws around the dialog at a density.
  SIZE frameAt(int at) {
    static const auto adjust = user32<AdjustForDpi>("AdjustWindowRectExForDpi");
    HWND w = dialogWindow();
    RECT r{0, 0, 100, 100};
    adjust(&r, static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE)), FALSE,
           static_cast<DWORD>(GetWindowLongPtrA(w, GWL_EXSTYLE)), static_cast<UINT>(at));
    return {r.right - r.left - 100, r.bottom - r.top - 100};
  }

  ThickerFrame frame{scaleToDpi(GetParam().extra, screenDpi())};
  Win32Backend backend;
  RecordingReporter reporter;
  TApplication app{backend, reporter};
  TForm& main = app.CreateForm<TForm>(windowLayout("Main"));
  TForm& dialog = app.CreateForm<TForm>(windowLayout("NewLibName"));
};

TEST_P(Win32BackendDpiFrame, TheDialogsClientAreaHoldsItsLayoutAndCancel) {
  if (GetParam().extra) {
    ASSERT_TRUE(frame.set());
    const SIZE thick = frameAt(dpi);
    ASSERT_TRUE(thick.cx > s(303) - s(295) || thick.cy > s(69) - s(42))
        << "the frame leaves less than the layout's client area inside the layout's size";
  }
  HWND w = dialogWindow();
  RECT client;
  GetClientRect(w, &client);
  EXPECT_GE(client.right, s(295));
  EXPECT_GE(client.bottom, s(42));
  RECT cancel;
  GetWindowRect(backend.windowOf(*dialog.FindControl("Button1")), &cancel);
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&cancel), 2);
  EXPECT_EQ(cancel.bottom, s(33));
  EXPECT_GE(cancel.left, 0);
  EXPECT_GE(cancel.top, 0);
  EXPECT_LE(cancel.right, client.right) << "Cancel is cut off at the right";
  EXPECT_LE(cancel.bottom, client.bottom) << "Cancel is cut off at the bottom";
  // The layout's size, or just enough more each way for the client area.
  RECT outer;
  GetWindowRect(w, &outer);
  EXPECT_TRUE(outer.right - outer.left == s(303) || client.right == s(295))
      << outer.right - outer.left << " wide with a client area " << client.right << " wide";
  EXPECT_TRUE(outer.bottom - outer.top == s(69) || client.bottom == s(42))
      << outer.bottom - outer.top << " high with a client area " << client.bottom << " high";
  EXPECT_GE(outer.right - outer.left, s(303));
  EXPECT_GE(outer.bottom - outer.top, s(69));
  if (!GetParam().extra) {
    EXPECT_EQ(outer.right - outer.left, s(303)) << "Wine's own frame leaves room";
    EXPECT_EQ(outer.bottom - outer.top, s(69)) << "Wine's own frame leaves room";
  }
}

// On a screen of another density the dialog asks for the size the same rule gives there.
TEST_P(Win32BackendDpiFrame, OnAnotherDensityTheDialogAsksForTheSizeThatHoldsItsLayout) {
  HWND w = dialogWindow();
  for (int to : {96, 120, 144, 192}) {
    SCOPED_TRACE(std::to_string(to) + " dpi");
    SIZE asked{0, 0};
    ASSERT_TRUE(SendMessageA(w, kGetDpiScaledSize, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(&asked)));
    const SIZE frameThere = frameAt(to);
    EXPECT_GE(asked.cx - frameThere.cx, scaleToDpi(295, to));
    EXPECT_GE(asked.cy - frameThere.cy, scaleToDpi(42, to));
    EXPECT_TRUE(asked.cx == scaleToDpi(303, to) || asked.cx - frameThere.cx == scaleToDpi(295, to)) << asked.cx;
    EXPECT_TRUE(asked.cy == scaleToDpi(69, to) || asked.cy - frameThere.cy == scaleToDpi(42, to)) << asked.cy;
    EXPECT_GE(asked.cx, scaleToDpi(303, to));
    EXPECT_GE(asked.cy, scaleToDpi(69, to));
  }
  // Taken, the suggested rectangle is the window's.
  SIZE asked{0, 0};
  SendMessageA(w, kGetDpiScaledSize, 144, reinterpret_cast<LPARAM>(&asked));
  const RECT suggested{40, 30, 40 + asked.cx, 30 + asked.cy};
  SendMessageA(w, kDpiChanged, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT now;
  GetWindowRect(w, &now);
  EXPECT_TRUE(EqualRect(&now, &suggested)) << show(now) << " instead of " << show(suggested);
}

INSTANTIATE_TEST_SUITE_P(Win32BackendDpi, Win32BackendDpiFrame,
                         ::testing::Values(SystemFrame{"the frame Wine draws", 0},
                                           SystemFrame{"a frame as thick as on Windows 10", 4}),
                         WhatName());

// The progress window: every text measured in its control's font fits the control, the controls
// keep margins of 7 dialog units inside the client area and stay apart, the caption has room for
// the title beside its close button, and the window fits on the screen. The byte counts under the
// file's name follow the copy, in the same words as the Qt build's, and the window keeps its size
// while they grow to the widest the total allows.
constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB, TiB = 1024 * GiB;

struct ProgressTexts {
  const char* what;
  std::string title;
  std::string file;
  std::uint64_t total;
  std::vector<std::pair<std::uint64_t, std::string>> counts;  // bytes done, and the line shown
};

void PrintTo(const ProgressTexts& c, std::ostream* os) { *os << c.what; }

const std::string kLongestFileName = "Recovered " + std::string(231, 'W') + " copy 2.itl";  // 255

const ProgressTexts kProgressTexts[] = {
    {"switch",
     "Making library active",
     "iTunes Library.itl",
     24 * KiB,
     {{0, "0 bytes of 24.0 KB"}, {1023, "1023 bytes of 24.0 KB"}, {24 * KiB, "24.0 KB of 24.0 KB"}}},
    {"filling with the longest database file",
     "Filling new library",
     "iTunes Library Genius.itdb",
     1023 * MiB + 1000 * KiB,
     {{MiB - 1, "1024.0 KB of 1024.0 MB"}, {999 * MiB, "999.0 MB of 1024.0 MB"}}},
    {"switch of terabytes with a long carried file",
     "Making library active",
     "Live at the Royal Albert Hall (Deluxe Edition, Remastered 2011) - Disc 2 of 3 - Artwork and "
     "Notes.pdf",
     4000 * GiB,
     {{1023, "1023 bytes of 3.9 TB"},
      {GiB - 1, "1024.0 MB of 3.9 TB"},
      {TiB - 1, "1024.0 GB of 3.9 TB"},
      {4000 * GiB, "3.9 TB of 3.9 TB"}}},
    {"filling with the longest file name",
     "Filling new library",
     kLongestFileName,
     TiB - 1,
     {{MiB - 1, "1024.0 KB of 1024.0 GB"}, {GiB - 1, "1024.0 MB of 1024.0 GB"}}},
};

std::string textOf(HWND w) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(w)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(w, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The caption font at a density, as the system gives it.
LONG captionTextWidth(const std::string& title, int dpi) {
  using ParametersForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  static const auto forDpi = user32<ParametersForDpi>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!forDpi ||
      !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    metrics.lfCaptionFont.lfHeight = MulDiv(metrics.lfCaptionFont.lfHeight, dpi, screenDpi());
  }
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc, title.c_str(), static_cast<int>(title.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return extent.cx;
}

// A child's rectangle in its window's client coordinates.
RECT childPlace(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The window's two lines of text: the file being copied and the byte counts under it.
std::pair<HWND, HWND> progressLines(HWND w) {
  HWND first = FindWindowExA(w, nullptr, "STATIC", nullptr);
  HWND second = first ? FindWindowExA(w, first, "STATIC", nullptr) : nullptr;
  if (second && textOf(second).rfind("Copying ", 0) == 0) std::swap(first, second);
  return {first, second};
}

void expectProgressFits(HWND w, int at, const std::string& file, const std::string& counts) {
  SCOPED_TRACE(std::to_string(at) + " dpi");
  const auto [text, countsLine] = progressLines(w);
  HWND bar = FindWindowExA(w, nullptr, "msctls_progress32", nullptr);
  HWND cancel = FindWindowExA(w, nullptr, "BUTTON", "Cancel");
  ASSERT_TRUE(text && bar && cancel);
  ASSERT_NE(countsLine, nullptr) << "no line for the byte counts";
  RECT client;
  GetClientRect(w, &client);

  // Dialog units of the window's font, as Windows works them out for a dialog.
  HDC dc = GetDC(text);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(text, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SIZE alphabet{0, 0};
  GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet);
  SelectObject(dc, old);
  ReleaseDC(text, dc);
  const int baseX = (alphabet.cx / 26 + 1) / 2;
  const RECT inside{MulDiv(7, baseX, 4), MulDiv(7, metrics.tmHeight, 8),
                    client.right - MulDiv(7, baseX, 4),
                    client.bottom - MulDiv(7, metrics.tmHeight, 8)};

  // The title beside the caption's close button, with a little room to spare.
  char title[256] = "";
  GetWindowTextA(w, title, sizeof title);
  EXPECT_LE(captionTextWidth(title, at) + metricAt(SM_CXSIZE, at) + scaleToDpi(8, at), client.right)
      << "title " << title;

  // "Copying <file>", the file's name whole or with only its middle left out, all in its control.
  const std::string shown = textOf(text);
  RECT room;
  GetClientRect(text, &room);
  const SIZE line = textSize(text, shown);
  EXPECT_LE(line.cx, room.right) << shown;
  EXPECT_LE(line.cy, room.bottom) << shown;
  ASSERT_EQ(shown.rfind("Copying ", 0), 0u) << shown;
  const std::string name = shown.substr(8);
  if (name != file) {
    const size_t gap = name.find("...");
    ASSERT_NE(gap, std::string::npos) << name;
    const std::string head = name.substr(0, gap), tail = name.substr(gap + 3);
    EXPECT_TRUE(!head.empty() && !tail.empty() && file.rfind(head, 0) == 0 &&
                file.size() >= tail.size() &&
                file.compare(file.size() - tail.size(), tail.size(), tail) == 0)
        << name;
    EXPECT_GE(name.size(), 24u) << "shortened more than needed: " << name;
  }

  // "<done> of <total>", whole in its control.
  const std::string shownCounts = textOf(countsLine);
  EXPECT_EQ(shownCounts, counts);
  RECT countsRoom;
  GetClientRect(countsLine, &countsRoom);
  const SIZE countsSize = textSize(countsLine, shownCounts);
  EXPECT_LE(countsSize.cx, countsRoom.right) << shownCounts;
  EXPECT_LE(countsSize.cy, countsRoom.bottom) << shownCounts;

  // "Cancel" with at least an average character of room on each side, and room above and below.
  RECT button;
  GetClientRect(cancel, &button);
  const SIZE label = textSize(cancel, "Cancel");
  EXPECT_LE(label.cx + 2 * metrics.tmAveCharWidth, button.right) << show(childPlace(cancel));
  EXPECT_LE(label.cy + scaleToDpi(4, at), button.bottom) << show(childPlace(cancel));

  // Inside the margins, apart from each other, and the window on the screen.
  const std::pair<const char*, HWND> children[] = {
      {"text", text}, {"counts", countsLine}, {"bar", bar}, {"Cancel", cancel}};
  for (const auto& [what, child] : children) {
    const RECT r = childPlace(child);
    RECT both;
    EXPECT_TRUE(IntersectRect(&both, &r, &inside) && EqualRect(&both, &r))
        << what << " at " << show(r) << " outside " << show(inside);
  }
  for (size_t i = 0; i < std::size(children); ++i)
    for (size_t j = i + 1; j < std::size(children); ++j) {
      const RECT a = childPlace(children[i].second), b = childPlace(children[j].second);
      RECT both;
      EXPECT_FALSE(IntersectRect(&both, &a, &b))
          << children[i].first << " " << show(a) << " and " << children[j].first << " " << show(b);
    }
  RECT frame, screen;
  GetWindowRect(w, &frame);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
  EXPECT_LE(frame.right - frame.left, screen.right - screen.left);
}

class Win32BackendDpiProgress : public Win32BackendDpi,
                                public ::testing::WithParamInterface<ProgressTexts> {};

TEST_P(Win32BackendDpiProgress, EveryTextFitsWithMarginsOfSevenDialogUnits) {
  const ProgressTexts& c = GetParam();
  // Every count drawn, however quickly they come.
  Win32ProgressDisplay progress(GetModuleHandleA(nullptr), 0);
  progress.begin(c.title, c.total);
  ASSERT_NE(progress.window(), nullptr);
  RECT first{};
  for (const auto& [done, counts] : c.counts) {
    SCOPED_TRACE(counts);
    EXPECT_TRUE(progress.update(c.file, done));
    expectProgressFits(progress.window(), dpi, c.file, counts);
    // One size while the counts grow: the window never jumps.
    RECT now;
    GetWindowRect(progress.window(), &now);
    if (IsRectEmpty(&first)) first = now;
    EXPECT_TRUE(EqualRect(&now, &first)) << show(now) << " instead of " << show(first);
  }
  progress.end();
}

INSTANTIATE_TEST_SUITE_P(Win32BackendDpi, Win32BackendDpiProgress,
                         ::testing::ValuesIn(kProgressTexts), WhatName{});

// Moved to a screen of another density, the progress window asks for the size laid out there,
// takes the rectangle suggested and is laid out again in fonts made for it, with nothing cut off.
TEST_F(Win32BackendDpi, TheProgressWindowIsLaidOutAgainForAnotherDensity) {
  Win32ProgressDisplay progress;
  progress.begin("Making library active", 1024 * 1024);
  HWND w = progress.window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(progress.dpi(), static_cast<unsigned>(dpi));
  progress.update(kLongestFileName, 1024);
  expectProgressFits(w, dpi, kLongestFileName, "1.0 KB of 1.0 MB");
  const LONG font = fontHeight(FindWindowExA(w, nullptr, "BUTTON", "Cancel"));

  const int other = dpi == 96 ? 192 : 96;
  SIZE asked{0, 0};
  EXPECT_TRUE(SendMessageA(w, kGetDpiScaledSize, MAKEWPARAM(other, other),
                           reinterpret_cast<LPARAM>(&asked)));
  // The client area asked for, in the frame that Wine draws: it draws every frame at the screen's
  // density, where Windows would draw the frame for the new one.
  static const auto adjust = user32<AdjustForDpi>("AdjustWindowRectExForDpi");
  ASSERT_NE(adjust, nullptr) << "Wine and Windows 10 have it";
  const auto style = static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrA(w, GWL_EXSTYLE));
  RECT there{0, 0, 0, 0}, here{0, 0, 0, 0};
  adjust(&there, style, FALSE, exStyle, static_cast<UINT>(other));
  adjust(&here, style, FALSE, exStyle, static_cast<UINT>(dpi));
  RECT suggested{50, 60, 50 + asked.cx - (there.right - there.left) + (here.right - here.left),
                 60 + asked.cy - (there.bottom - there.top) + (here.bottom - here.top)};
  SendMessageA(w, kDpiChanged, MAKEWPARAM(other, other), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(progress.dpi(), static_cast<unsigned>(other));
  RECT now;
  GetWindowRect(w, &now);
  EXPECT_TRUE(EqualRect(&now, &suggested)) << show(now) << " instead of " << show(suggested);
  // The size asked for is the one laid out there: the margins below and right of "Cancel" are
  // those above and left of the text.
  RECT client;
  GetClientRect(w, &client);
  const RECT text = placeOf(progressLines(w).first);
  const RECT cancel = placeOf(FindWindowExA(w, nullptr, "BUTTON", "Cancel"));
  EXPECT_EQ(client.bottom - cancel.bottom, text.top);
  EXPECT_EQ(client.right - cancel.right, text.left);
  EXPECT_EQ(fontHeight(FindWindowExA(w, nullptr, "BUTTON", "Cancel")), MulDiv(font, other, dpi));
  expectProgressFits(w, other, kLongestFileName, "1.0 KB of 1.0 MB");
  progress.end();
}

// Bitmap faces are drawn for 96 dpi: at any other density a scalable face takes their place.
TEST(Win32BackendFaces, ABitmapFaceServesOnlyAt96Dpi) {
  LayoutFont font;
  font.face = "MS Sans Serif";
  font.fallbacks = {"Microsoft Sans Serif", "Liberation Sans"};
  using Kind = Win32Backend::FaceKind;
  struct Case {
    const char* what;
    std::map<std::string, Kind> installed;
    unsigned dpi;
    const char* chosen;
  } cases[] = {
      {"a bitmap face at 96 dpi", {{"MS Sans Serif", Kind::raster}, {"Microsoft Sans Serif", Kind::scalable}}, 96, "MS Sans Serif"},
      {"a bitmap face at 144 dpi", {{"MS Sans Serif", Kind::raster}, {"Microsoft Sans Serif", Kind::scalable}}, 144, "Microsoft Sans Serif"},
      {"a scalable face at 192 dpi", {{"MS Sans Serif", Kind::scalable}}, 192, "MS Sans Serif"},
      {"only the last fallback", {{"Liberation Sans", Kind::scalable}}, 144, "Liberation Sans"},
      {"bitmap faces only", {{"MS Sans Serif", Kind::raster}, {"Liberation Sans", Kind::raster}}, 144, "MS Sans Serif"},
      {"nothing installed", {}, 96, "MS Sans Serif"},
  };
  for (const Case& c : cases) {
    const std::string chosen = Win32Backend::chooseFace(font, c.dpi, [&](const std::string& face) {
      auto it = c.installed.find(face);
      return it == c.installed.end() ? Kind::missing : it->second;
    });
    EXPECT_EQ(chosen, c.chosen) << c.what;
  }
}

}  // namespace
