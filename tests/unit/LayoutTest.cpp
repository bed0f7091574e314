#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "CaseNames.h"
#include "layout/Layout.h"

TEST(Layout, ParsesFormFontsAndControls) {
  const Layout l = parseLayout(
      "# comment\r\n"
      "form F class=TF caption=\"A \\\"q\\\" b\" client=10x20 font=w border=single\n"
      "\n"
      "font w face=\"MS Sans Serif\" fallback=\"Sans\" height=11 bold color=1,2,3\n"
      "control G kind=TGroupBox bounds=1,2,3,4 text=\"  \"\n"
      "control C kind=TRadioGroup parent=G bounds=5,-6,7,8 taborder=2 item=\"x\" item=\"<y>\"\n");
  EXPECT_EQ(l.formName, "F");
  EXPECT_EQ(l.formClass, "TF");
  EXPECT_EQ(l.prop("caption"), "A \"q\" b");
  EXPECT_EQ(l.clientWidth, 10);
  EXPECT_EQ(l.clientHeight, 20);
  ASSERT_NE(l.findFont("w"), nullptr);
  EXPECT_EQ(l.findFont("w")->face, "MS Sans Serif");
  EXPECT_TRUE(l.findFont("w")->bold);
  EXPECT_EQ(l.findFont("w")->blue, 3);
  ASSERT_EQ(l.controls.size(), 2u);
  EXPECT_EQ(l.controls[0].parent, "F");
  EXPECT_EQ(l.controls[0].text, "  ");
  const LayoutControl& c = l.controls[1];
  EXPECT_EQ(c.parent, "G");
  EXPECT_EQ(c.top, -6);
  EXPECT_EQ(c.tabOrder, 2);
  EXPECT_EQ(c.items, (std::vector<std::string>{"x", "<y>"}));
}

TEST(Layout, RejectsMalformedLinesNamingTheLine) {
  const char* bad[] = {
      "form F\ncontrol C bounds=1,2,3,4\n",            // no kind
      "form F\ncontrol C kind=TLabel bounds=1,2,3\n",  // three numbers
      "form F\nwidget C\n",                            // unknown entry
      "form F caption=\"open\n",                       // unterminated quote
      "control C kind=TLabel\n",                       // no form
      "control C kind=TLabel\nform F\n",               // a control before the form
      "form F\nform G\n",                              // two forms
  };
  for (const char* text : bad) EXPECT_THROW(parseLayout(text), std::runtime_error) << text;
}

// Characters that separate fields but are no blanks of a blank line: the line holds nothing.
TEST(Layout, ALineOfControlCharactersFailsNamingTheLine) {
  for (const char* line : {"\f", "\v", "\r\r", " \t\v\f "}) {
    const std::string text = "form F\n# c\n" + std::string(line) + "\n";
    try {
      parseLayout(text);
      ADD_FAILURE() << "parsed without complaint";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("layout line 3:"), std::string::npos) << e.what();
    }
  }
}

TEST(Layout, TheProgramsWindowsAreCarried) {
  EXPECT_EQ(windowLayout("Main").formClass, "TForm1");
  EXPECT_EQ(windowLayout("NewLibName").formClass, "TForm2");
  EXPECT_THROW(windowLayout("Nothing"), std::runtime_error);
}

// Lengths of the layout are pixels at 96 dpi; elsewhere they scale by dpi / 96, halves away
// from zero.
TEST(Layout, LengthsScaleByTheDensityHalvesRoundedAwayFromZero) {
  struct Case {
    int pixels, dpi, scaled;
  } cases[] = {{356, 96, 356}, {287, 96, 287},  {356, 144, 534}, {287, 144, 431}, {287, 192, 574},
               {13, 120, 16},  {1, 144, 2},     {-2, 144, -3},   {-3, 144, -5},   {0, 192, 0},
               {303, 168, 530}, {17, 72, 13}};
  for (const Case& c : cases)
    EXPECT_EQ(scaleToDpi(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi << " dpi";
}

// The name dialog is laid out as 303 x 69 with the frame, drawn around the classic sizeable
// frame: its controls were placed in the 295 x 42 that frame leaves inside, scaled like every
// other length. A layout given by its client area has that.
TEST(Layout, TheDesignClientAreaIsTheOuterSizeLessTheClassicFrameScaled) {
  const Layout& dialog = windowLayout("NewLibName");
  EXPECT_EQ(designClientSize(dialog, 96), (PixelSize{295, 42}));
  EXPECT_EQ(designClientSize(dialog, 120), (PixelSize{369, 53}));
  EXPECT_EQ(designClientSize(dialog, 144), (PixelSize{443, 63}));
  EXPECT_EQ(designClientSize(dialog, 192), (PixelSize{590, 84}));
  EXPECT_EQ(designClientSize(windowLayout("Main"), 144), (PixelSize{534, 431}));
}

// The name dialog's outer size on systems whose sizeable frame is as thick as given (borders
// all round and a caption, in pixels at the density): its layout's size, scaled, unless that
// frame leaves less than the design client area, when it grows just enough each way.
struct FrameCase {
  const char* what;
  int dpi;
  int border, caption;
  PixelSize outer;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.what; }

class LayoutOuterSize : public ::testing::TestWithParam<FrameCase> {};

TEST_P(LayoutOuterSize, KeepsTheLayoutsSizeOrGrowsUntilTheDesignClientAreaFits) {
  const FrameCase& c = GetParam();
  const PixelSize frame{2 * c.border, 2 * c.border + c.caption};
  const PixelSize outer = outerSizeFor(windowLayout("NewLibName"), c.dpi, frame);
  EXPECT_EQ(outer.width, c.outer.width);
  EXPECT_EQ(outer.height, c.outer.height);
  // Whatever the frame, the design client area fits and the window is never smaller than laid out.
  const PixelSize client = designClientSize(windowLayout("NewLibName"), c.dpi);
  EXPECT_GE(outer.width - frame.width, client.width);
  EXPECT_GE(outer.height - frame.height, client.height);
  EXPECT_GE(outer.width, scaleToDpi(303, c.dpi));
  EXPECT_GE(outer.height, scaleToDpi(69, c.dpi));
}

INSTANTIATE_TEST_SUITE_P(
    Layout, LayoutOuterSize,
    ::testing::Values(
        FrameCase{"the classic frame at 96 dpi", 96, 4, 19, {303, 69}},
        FrameCase{"a Windows 10 frame at 96 dpi", 96, 8, 23, {311, 81}},
        FrameCase{"a Windows 10 frame at 144 dpi", 144, 12, 34, {467, 121}},
        FrameCase{"a Windows 10 frame at 192 dpi", 192, 16, 46, {622, 162}},
        FrameCase{"the frame Wine draws at 120 dpi", 120, 4, 24, {379, 86}},
        FrameCase{"the frame Wine draws at 144 dpi", 144, 5, 28, {455, 104}},
        FrameCase{"the frame Wine draws at 192 dpi", 192, 5, 37, {606, 138}},
        FrameCase{"the classic frame scaled to 144 dpi", 144, 6, 29, {455, 104}},
        FrameCase{"a caption one pixel taller than that", 144, 6, 30, {455, 105}},
        FrameCase{"a frame thinner than designed", 96, 1, 10, {303, 69}},
        FrameCase{"no frame", 192, 0, 0, {606, 138}},
        FrameCase{"a taller caption only", 96, 4, 23, {303, 73}},
        FrameCase{"wider borders only", 96, 6, 15, {307, 69}}),
    WhatName());

// A window laid out by its client area has exactly that inside whatever frame the system draws.
TEST(Layout, AClientAreaLayoutTakesTheFrameAroundItsClientArea) {
  const Layout& main = windowLayout("Main");
  EXPECT_EQ(outerSizeFor(main, 96, {6, 25}), (PixelSize{362, 312}));
  EXPECT_EQ(outerSizeFor(main, 144, {16, 39}), (PixelSize{550, 470}));
}

// Fonts keep their point size: 8 points are 11 pixels at 96 dpi, 16 at 144, 21 at 192.
TEST(Layout, FontsTakeTheirPointSizeAtEveryDensity) {
  const Layout l = parseLayout(
      "form F\n"
      "font small face=A height=11 points=8\n"
      "font heading face=B height=13 points=10 bold\n"
      "font plain face=C height=12\n");
  struct Case {
    const char* font;
    int dpi, height;
  } cases[] = {{"small", 96, 11},    {"small", 144, 16}, {"small", 192, 21}, {"small", 120, 13},
               {"heading", 96, 13},  {"heading", 144, 20}, {"heading", 192, 27},
               {"plain", 96, 12},    {"plain", 144, 18}};
  for (const Case& c : cases) {
    ASSERT_NE(l.findFont(c.font), nullptr);
    EXPECT_EQ(l.findFont(c.font)->heightAt(c.dpi), c.height) << c.font << " at " << c.dpi << " dpi";
  }
  EXPECT_THROW(parseLayout("form F\nfont f points=eight\n"), std::runtime_error);
}

// At 96 dpi the program's fonts are the pixel heights its windows were designed with.
TEST(Layout, TheProgramsFontsPointSizesGiveTheirHeightsAt96Dpi) {
  for (const char* name : {"Main", "NewLibName"})
    for (const LayoutFont& f : windowLayout(name).fonts) {
      EXPECT_GT(f.points, 0) << name << " " << f.name;
      EXPECT_EQ(f.heightAt(96), f.height) << name << " " << f.name;
    }
}

// The pictures come drawn at 100, 150 and 200 %: a backend that draws them unscaled takes the
// largest that fits the density, a toolkit that scales them the nearest.
TEST(Layout, PicturesAreChosenByTheDensity) {
  struct Case {
    int dpi;
    const char* forDpi;
    double ratio;
    const char* forRatio;
  } cases[] = {
      {96, "help.bmp", 1.0, "help.bmp"},          {120, "help.bmp", 1.25, "help-150.bmp"},
      {143, "help.bmp", 1.2, "help.bmp"},         {144, "help-150.bmp", 1.5, "help-150.bmp"},
      {168, "help-150.bmp", 1.75, "help-200.bmp"}, {192, "help-200.bmp", 2.0, "help-200.bmp"},
      {288, "help-200.bmp", 3.0, "help-200.bmp"},  {72, "help.bmp", 0.75, "help.bmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pictureForDpi("help.bmp", c.dpi).name, c.forDpi) << c.dpi << " dpi";
    EXPECT_EQ(pictureForRatio("help.bmp", c.ratio).name, c.forRatio) << "ratio " << c.ratio;
  }
  EXPECT_EQ(pictureForDpi("help.bmp", 192).percent, 200);
  EXPECT_EQ(pictureForRatio("indicator.bmp", 1.5).name, "indicator-150.bmp");
  // A picture drawn at one scale only is the one there is.
  EXPECT_EQ(pictureForDpi("nothing.bmp", 192).name, "nothing.bmp");
  EXPECT_EQ(pictureForRatio("nothing.bmp", 2.0).percent, 100);
}
