#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// A window's layout as data: the form, the fonts it names and every control with its geometry,
// texts, font, cursor and tab order. Backends draw from it; no geometry is written in code.
struct LayoutFont {
  std::string name;   // the role the controls refer to: "window", "heading", "control"
  std::string face;   // first choice of face
  std::vector<std::string> fallbacks;  // faces of close metrics, tried in order
  int height = 11;    // character height in pixels at 96 dpi
  int points = 0;     // size in points; 0: the height's size at 96 dpi
  bool bold = false;
  int red = -1, green = -1, blue = -1;  // -1: the system's window-text colour

  // The character height in pixels on a screen of that density: the font's point size there
  // (8 points: 11 pixels at 96 dpi, 16 at 144, 21 at 192).
  int heightAt(int dpi) const;
};

struct LayoutControl {
  std::string name;
  std::string kind;    // TLabel, TButton, ...
  std::string parent;  // the form's name or a group's name
  int left = 0, top = 0, width = 0, height = 0;  // in the parent's client coordinates
  std::string text;
  std::string font;
  std::string cursor = "default";  // "default" or "handpoint"
  int tabOrder = -1;               // -1: not a tab stop
  std::vector<std::string> items;
  std::map<std::string, std::string> props;  // kind-specific settings (glyph, checked, ...)

  std::string prop(const std::string& key, const std::string& fallback = {}) const;
};

struct Layout {
  std::string formName;
  std::string formClass;
  std::map<std::string, std::string> props;  // caption, border, position, icon, ...
  int clientWidth = 0, clientHeight = 0;     // set when the client area is given
  int outerWidth = 0, outerHeight = 0;       // set when the size includes the frame
  std::string font;
  std::vector<LayoutFont> fonts;
  std::vector<LayoutControl> controls;

  std::string prop(const std::string& key, const std::string& fallback = {}) const;
  const LayoutFont* findFont(const std::string& name) const;
  const LayoutControl* findControl(const std::string& name) const;
};

// The scaling rule of every length in a layout, which is given in pixels at 96 dpi: on a screen
// of another density it becomes pixels * dpi / 96, halves rounded away from zero. Rectangles
// scale their edges, in the window's client coordinates, so that controls that meet at 96 dpi
// still meet.
int scaleToDpi(int pixels, int dpi);

// A width and a height in pixels.
struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

// A layout that gives its size with the frame (outer=) was drawn around Windows' classic
// sizeable frame at 96 dpi: borders of 4 pixels all round and a caption of 19, so the frame
// takes 8 pixels across and 27 down. Its controls stand in what that frame leaves inside.
constexpr int kDesignFrameBorder = 4;
constexpr int kDesignFrameCaption = 19;

// The client area a layout's controls were placed in, at a density: the layout's own client
// area, or its outer size less the design frame; scaled either way.
PixelSize designClientSize(const Layout& layout, int dpi);

// The outer size of a window of a layout at a density, on a system whose frame there takes
// `frame` (outer size less client area, across and down). A layout given with the frame keeps
// its outer size, scaled, wherever that leaves at least the design client area, and otherwise
// grows, each way on its own, just enough to leave it; it never shrinks, so a thinner frame
// only gives the controls more room. A layout given by its client area gets that with the frame
// around it.
PixelSize outerSizeFor(const Layout& layout, int dpi, PixelSize frame);

// The pictures a layout names ("help.bmp") are carried drawn at 96 dpi and at 150 % and 200 %
// ("help-150.bmp"). A choice of one of them: its resource name and its scale in percent.
struct ScaledPicture {
  std::string name;
  int percent = 100;
};

// The drawing of the largest scale that does not exceed dpi / 96: drawn unscaled, it fits where
// the 96-dpi picture fits, and it is the exact one at 144 and 192 dpi.
ScaledPicture pictureForDpi(const std::string& name, int dpi);

// The drawing nearest to a device pixel ratio (the larger one on a tie), for a toolkit that
// scales the rest of the way itself.
ScaledPicture pictureForRatio(const std::string& name, double ratio);

// Parses the layout text. Throws std::runtime_error naming the line on a malformed line.
Layout parseLayout(std::string_view text);

// The layout of a window carried in the program's resources ("Main", "NewLibName").
const Layout& windowLayout(const std::string& name);
