/*
 * Turns the text layouts the program carries into Layout values: one form line, then font and
 * control lines of key=value fields. The results are cached by name for the life of the process.
 * Sizes are design pixels at 96 DPI; the helpers here scale them to a screen's DPI, add the real
 * window frame, and pick the drawing of a picture whose scale best fits the screen.
 */
#include "Layout.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>

std::string_view embeddedResource(std::string_view name);

// Scales from 96 DPI, rounding halves away from zero. For example, 10 px at 144 DPI gives
// (1440+48)/96 = 15, 1 px gives 2, and -1 px gives -2. The `long long` product keeps large values
// from overflowing.
int scaleToDpi(int pixels, int dpi) {
  const long long product = static_cast<long long>(pixels) * dpi;
  const long long rounded = product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96);
  return static_cast<int>(rounded);
}

// A zero `clientWidth` means only the outer size was given. The client area is then that size less
// the design frame's borders and caption.
PixelSize designClientSize(const Layout& layout, int dpi) {
  if (layout.clientWidth)
    return {scaleToDpi(layout.clientWidth, dpi), scaleToDpi(layout.clientHeight, dpi)};
  const int across = 2 * kDesignFrameBorder;
  const int down = 2 * kDesignFrameBorder + kDesignFrameCaption;
  return {scaleToDpi(layout.outerWidth - across, dpi), scaleToDpi(layout.outerHeight - down, dpi)};
}

PixelSize outerSizeFor(const Layout& layout, int dpi, PixelSize frame) {
  const PixelSize client = designClientSize(layout, dpi);
  const PixelSize needed{client.width + frame.width, client.height + frame.height};
  // An outer design size is kept as a lower bound, so the window never shrinks below it when the
  // real frame is thinner than the design frame.
  if (layout.clientWidth) return needed;
  return {std::max(scaleToDpi(layout.outerWidth, dpi), needed.width),
          std::max(scaleToDpi(layout.outerHeight, dpi), needed.height)};
}

int LayoutFont::heightAt(int dpi) const {
  if (points <= 0) return scaleToDpi(height, dpi);
  // Points are 1/72 inch, rounded to nearest. For example, 9 pt at 96 DPI gives (864+36)/72 = 12
  // pixels.
  return static_cast<int>((static_cast<long long>(points) * dpi + 36) / 72);
}

namespace {

// The drawings of a picture that the program carries, by scale.
std::vector<ScaledPicture> drawingsOf(const std::string& name) {
  // The plain name is always listed at 100%. "logo.png" adds "logo-150.png" and "logo-200.png"
  // only when those resources exist and are not empty. A name without a dot has no variants.
  std::vector<ScaledPicture> found{{name, 100}};
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return found;
  for (const int percent : {150, 200}) {
    std::string scaled = name.substr(0, dot) + "-" + std::to_string(percent) + name.substr(dot);
    if (!embeddedResource(scaled).empty()) found.push_back({std::move(scaled), percent});
  }
  return found;
}

}  // namespace

ScaledPicture pictureForDpi(const std::string& name, int dpi) {
  ScaledPicture best{name, 100};
  for (const ScaledPicture& p : drawingsOf(name))
    if (p.percent * 96 <= dpi * 100) best = p;
  return best;
}

ScaledPicture pictureForRatio(const std::string& name, double ratio) {
  ScaledPicture best{name, 100};
  double nearest = -1;
  for (const ScaledPicture& p : drawingsOf(name)) {
    const double distance = p.percent / 100.0 > ratio ? p.percent / 100.0 - ratio : ratio - p.percent / 100.0;
    // `<=` lets a later, larger drawing win a tie. A ratio of 1.25 picks 150% over 100% when the
    // 150% drawing exists.
    if (nearest < 0 || distance <= nearest) {
      best = p;
      nearest = distance;
    }
  }
  return best;
}

std::string LayoutControl::prop(const std::string& key, const std::string& fallback) const {
  auto it = props.find(key);
  return it == props.end() ? fallback : it->second;
}

std::string Layout::prop(const std::string& key, const std::string& fallback) const {
  auto it = props.find(key);
  return it == props.end() ? fallback : it->second;
}

const LayoutFont* Layout::findFont(const std::string& name) const {
  for (const auto& f : fonts)
    if (f.name == name) return &f;
  return nullptr;
}

const LayoutControl* Layout::findControl(const std::string& name) const {
  for (const auto& c : controls)
    if (c.name == name) return &c;
  return nullptr;
}

namespace {

struct Field {
  std::string key;
  std::string value;
};

[[noreturn]] void fail(int line, const std::string& what) {
  throw std::runtime_error("layout line " + std::to_string(line) + ": " + what);
}

// Splits a line into words and key=value pairs; values may be quoted with "..." and hold \" .
std::vector<Field> splitFields(std::string_view s, int line) {
  std::vector<Field> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    Field f;
    while (i < s.size() && s[i] != '=' && !std::isspace(static_cast<unsigned char>(s[i])))
      f.key += s[i++];
    if (i < s.size() && s[i] == '=') {
      ++i;
      if (i < s.size() && s[i] == '"') {
        ++i;
        bool closed = false;
        while (i < s.size()) {
          char c = s[i++];
          if (c == '\\' && i < s.size()) {
            f.value += s[i++];
          } else if (c == '"') {
            closed = true;
            break;
          } else {
            f.value += c;
          }
        }
        if (!closed) fail(line, "unterminated quote");
      } else {
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) f.value += s[i++];
      }
    }
    out.push_back(std::move(f));
  }
  return out;
}

// `std::stoi` raises `invalid_argument` or `out_of_range`, both kinds of `logic_error`. Either one
// becomes a layout error. Trailing text such as "12px" is rejected through `used`.
int toInt(const std::string& s, int line) {
  try {
    size_t used = 0;
    int v = std::stoi(s, &used);
    if (used != s.size()) fail(line, "not a number: " + s);
    return v;
  } catch (const std::logic_error&) {
    fail(line, "not a number: " + s);
  }
}

// Splits on `sep` and needs exactly `count` numbers. "640x480" gives {640,480}, while "1,,2" fails
// on the empty piece and "1,2" fails the count when three are expected.
std::vector<int> toInts(const std::string& s, char sep, size_t count, int line) {
  std::vector<int> v;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    v.push_back(toInt(s.substr(start, at - start), line));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (v.size() != count) fail(line, "expected " + std::to_string(count) + " numbers: " + s);
  return v;
}

}  // namespace

Layout parseLayout(std::string_view text) {
  Layout layout;
  int lineNo = 0;
  size_t pos = 0;
  // The `<=` bound and the `end == text.size()` breaks make the last line count even without a
  // final newline. A text ending in '\n' stops at its empty final line.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // Dropping a trailing CR lets CRLF files parse like LF files.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') {
      if (end == text.size()) break;
      continue;
    }
    auto fields = splitFields(line, lineNo);
    // Form feeds, vertical tabs and lone CRs separate fields but do not make a blank line.
    if (fields.empty()) fail(lineNo, "a line of control characters only");
    const std::string& what = fields[0].key;
    // The second field must be a bare name: a field written with a value there is rejected.
    if (fields.size() < 2 || !fields[1].value.empty()) fail(lineNo, "expected a name after " + what);
    const std::string& name = fields[1].key;
    if (what == "form") {
      // Controls take the form as their parent, so there is one form and it comes first.
      if (!layout.formName.empty()) fail(lineNo, "a second form " + name);
      layout.formName = name;
      for (size_t i = 2; i < fields.size(); ++i) {
        const auto& f = fields[i];
        if (f.key == "class") {
          layout.formClass = f.value;
        } else if (f.key == "client") {
          auto v = toInts(f.value, 'x', 2, lineNo);
          layout.clientWidth = v[0];
          layout.clientHeight = v[1];
        } else if (f.key == "outer") {
          auto v = toInts(f.value, 'x', 2, lineNo);
          layout.outerWidth = v[0];
          layout.outerHeight = v[1];
        } else if (f.key == "font") {
          layout.font = f.value;
        } else {
          // Unknown form settings are kept in `props` for the window code to read, while unknown
          // font settings at 658 are errors.
          layout.props[f.key] = f.value;
        }
      }
    } else if (what == "font") {
      LayoutFont font;
      font.name = name;
      for (size_t i = 2; i < fields.size(); ++i) {
        const auto& f = fields[i];
        if (f.key == "face") {
          font.face = f.value;
        } else if (f.key == "fallback") {
          font.fallbacks.push_back(f.value);
        } else if (f.key == "height") {
          font.height = toInt(f.value, lineNo);
        } else if (f.key == "points") {
          font.points = toInt(f.value, lineNo);
        } else if (f.key == "bold") {
          // Naming `bold` at all makes the font bold; any value given with it is ignored.
          font.bold = true;
        } else if (f.key == "color") {
          auto v = toInts(f.value, ',', 3, lineNo);
          font.red = v[0];
          font.green = v[1];
          font.blue = v[2];
        } else {
          fail(lineNo, "unknown font setting " + f.key);
        }
      }
      layout.fonts.push_back(std::move(font));
    } else if (what == "control") {
      if (layout.formName.empty()) fail(lineNo, "control " + name + " before the form");
      LayoutControl c;
      c.name = name;
      for (size_t i = 2; i < fields.size(); ++i) {
        const auto& f = fields[i];
        if (f.key == "kind") {
          c.kind = f.value;
        } else if (f.key == "parent") {
          c.parent = f.value;
        } else if (f.key == "bounds") {
          auto v = toInts(f.value, ',', 4, lineNo);
          c.left = v[0];
          c.top = v[1];
          c.width = v[2];
          c.height = v[3];
        } else if (f.key == "text") {
          c.text = f.value;
        } else if (f.key == "font") {
          c.font = f.value;
        } else if (f.key == "cursor") {
          c.cursor = f.value;
        } else if (f.key == "taborder") {
          c.tabOrder = toInt(f.value, lineNo);
        } else if (f.key == "item") {
          c.items.push_back(f.value);
        } else {
          c.props[f.key] = f.value;
        }
      }
      if (c.kind.empty()) fail(lineNo, "control " + name + " has no kind");
      // A control with no parent belongs to the form, which is why the form must come first.
      if (c.parent.empty()) c.parent = layout.formName;
      layout.controls.push_back(std::move(c));
    } else {
      fail(lineNo, "unknown entry " + what);
    }
    if (end == text.size()) break;
  }
  if (layout.formName.empty()) throw std::runtime_error("layout has no form");
  return layout;
}

// Entries are never removed and `std::map` nodes do not move, so returned references stay valid. A
// parse error throws before anything is stored, so the next call parses again.
const Layout& windowLayout(const std::string& name) {
  static std::mutex lock;
  static std::map<std::string, Layout> cache;
  std::lock_guard guard(lock);
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  std::string_view text = embeddedResource(name + ".layout");
  // An empty resource is treated as a missing layout.
  if (text.empty()) throw std::runtime_error("no layout named " + name);
  return cache.emplace(name, parseLayout(text)).first->second;
}
