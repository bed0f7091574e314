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
