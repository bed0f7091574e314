// What the Win32 backend draws for the controls it draws itself: the picture buttons' glyphs,
// the indicator and the file list's items, drawn into a bitmap of the test's own.
#include <cstring>
#include <set>

#include "DrawingSupport.h"
#include "EmbeddedResources.h"
#include "Win32BackendFixture.h"

namespace {

int darkest(const Canvas& canvas, int left, int right, int height) {
  int least = 255 * 3;
  for (int y = 0; y < height; ++y)
    for (int x = left; x < right; ++x) {
      const COLORREF c = canvas.at(x, y);
      least = std::min(least, GetRValue(c) + GetGValue(c) + GetBValue(c));
    }
  return least;
}

class Win32BackendDrawing : public Win32BackendTest {
protected:
  // Asks the window to draw one control (or one list item) into the canvas.
  void draw(HWND control, UINT type, UINT item, UINT state, const RECT& r, HDC dc) {
    DRAWITEMSTRUCT d{type, static_cast<UINT>(GetDlgCtrlID(control)), item, ODA_DRAWENTIRE,
                     state, control, dc, r, 0};
    SendMessageA(GetParent(control), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
  }
};

// The glyph unscaled and centred (the halves of an overhang rounded toward zero); its
// bottom-left pixel's colour, wherever it occurs, lets the button face show through.
TEST_F(Win32BackendDrawing, GlyphsAreCentredWithTheirGroundTransparent) {
  for (const char* name : {"SpeedButton1", "SpeedButton2"}) {
    SCOPED_TRACE(name);
    const ResourceBitmap glyph(main.Control<TSpeedButton>(name)->Glyph());
    Canvas canvas(24, 24);
    draw(hwnd(name), ODT_BUTTON, 0, 0, {0, 0, 24, 24}, canvas.dc);
    const auto [glyphPixels, mismatches] =
        checkGlyph(canvas, 24, 24, glyph, Win32Backend::kFace);
    EXPECT_GT(glyphPixels, 100) << "the picture shows";
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(Win32BackendDrawing, TheIndicatorIsDrawnOpaqueAndUnscaledFromItsTopLeft) {
  const ResourceBitmap lamp(main.Control<TImage>("Image1")->Picture());
  Canvas canvas(17, 17);
  draw(hwnd("Image1"), ODT_STATIC, 0, 0, {0, 0, 17, 17}, canvas.dc);
  int mismatches = 0;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 17; ++x) mismatches += canvas.at(x, y) != lamp.at(x, y);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(Win32BackendDrawing, LockedItemsAreGreyedAndTheSelectionTakesTheAccent) {
  fillList();
  HWND view = hwnd("CheckListBox1");
  RECT client;
  GetClientRect(view, &client);
  const int width = client.right;
  struct Case {
    int item;
    UINT state;
    bool grey;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, ODS_SELECTED, true}, {1, ODS_SELECTED, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " state " << c.state);
    Canvas canvas(width, 13);
    draw(view, ODT_LISTBOX, static_cast<UINT>(c.item), c.state, {0, 0, width, 13}, canvas.dc);
    const int ink = darkest(canvas, 17, width - 2, 13);
    if (c.state & ODS_SELECTED) {
      EXPECT_EQ(canvas.at(width - 3, 6), RGB(0x4A, 0x51, 0xA6)) << "the accent behind the text";
      EXPECT_NE(canvas.at(1, 6), RGB(0x4A, 0x51, 0xA6)) << "not behind the tick box";
      continue;
    }
    if (c.grey) {
      EXPECT_GT(ink, 3 * 90) << "greyed text has no dark pixel";
    } else {
      EXPECT_LT(ink, 3 * 60) << "ordinary text is dark";
    }
    // A tick box stands in the first column either way.
    EXPECT_LT(darkest(canvas, 2, 13, 12), 3 * 200);
  }
}

// A high-contrast scheme chosen while the program runs: every text, the rows and the lamp take
// the scheme's colours; the headings lose their maroon.
TEST_F(Win32BackendDrawing, AHighContrastSchemeChosenWhileRunningIsDrawnInItsColours) {
  const INT parts[] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_WINDOW, COLOR_WINDOWTEXT,
                       COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT};
  const COLORREF scheme[] = {RGB(0, 0, 0),       RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255),
                             RGB(26, 235, 255), RGB(0, 0, 0),       RGB(63, 242, 63)};
  COLORREF before[7];
  for (int i = 0; i < 7; ++i) before[i] = GetSysColor(parts[i]);
  // The system tells every window of the change.
  ASSERT_TRUE(SetSysColors(7, parts, scheme));
  pump();

  Canvas lamp(17, 17);
  draw(hwnd("Image1"), ODT_STATIC, 0, 0, {0, 0, 17, 17}, lamp.dc);
  EXPECT_EQ(lamp.at(0, 0), RGB(0, 0, 0)) << "the scheme's ground";
  EXPECT_EQ(lamp.at(9, 8), RGB(26, 235, 255)) << "the lamp in the scheme's highlight";
  EXPECT_EQ(lamp.at(4, 8), RGB(255, 255, 255)) << "edged in its text colour";

  fillList();
  HWND view = hwnd("CheckListBox1");
  RECT client;
  GetClientRect(view, &client);
  auto colours = [&](int item) {
    Canvas row(client.right, 13);
    draw(view, ODT_LISTBOX, static_cast<UINT>(item), 0, {0, 0, client.right, 13}, row.dc);
    std::set<COLORREF> seen;
    for (int y = 0; y < 13; ++y)
      for (int x = 17; x < client.right; ++x) seen.insert(row.at(x, y));
    return seen;
  };
  EXPECT_TRUE(colours(0).count(RGB(63, 242, 63))) << "a locked row's text, the scheme's greyed";
  EXPECT_TRUE(colours(1).count(RGB(255, 255, 255))) << "a free row's text";
  EXPECT_TRUE(colours(1).count(RGB(0, 0, 0))) << "on the scheme's ground";

  HDC dc = GetDC(hwnd("Label1"));
  SendMessageA(GetParent(hwnd("Label1")), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(hwnd("Label1")));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 255)) << "the heading, not maroon";
  EXPECT_EQ(GetBkColor(dc), RGB(0, 0, 0));
  ReleaseDC(hwnd("Label1"), dc);

  ASSERT_TRUE(SetSysColors(7, parts, before));
  pump();
  Canvas again(17, 17);
  draw(hwnd("Image1"), ODT_STATIC, 0, 0, {0, 0, 17, 17}, again.dc);
  const ResourceBitmap picture(main.Control<TImage>("Image1")->Picture());
  EXPECT_EQ(again.at(9, 8), picture.at(9, 8)) << "the ordinary colours bring the picture back";
}

}  // namespace
