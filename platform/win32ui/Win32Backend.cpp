#include "Win32Backend.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <windowsx.h>
#undef VK_RETURN
#undef VK_ESCAPE
#undef VK_SPACE

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "EmbeddedResources.h"
#include "WindowDpi.h"
#include "controls/TApplication.h"
#include "controls/TButton.h"
#include "controls/TCheckBox.h"
#include "controls/TCheckListBox.h"
#include "controls/TEdit.h"
#include "controls/TForm.h"
#include "controls/TGroupBox.h"
#include "controls/TImage.h"
#include "controls/TLabel.h"
#include "controls/TRadioGroup.h"
#include "controls/TSpeedButton.h"
#include "win32/Win32Text.h"

struct Win32Backend::Peer {
  TControl* control = nullptr;
  FormPeer* owner = nullptr;  // the form's window
  HWND window = nullptr;
  std::vector<HWND> radios;  // a radio group's buttons, one per item
  std::string picture;       // a speed button's glyph, an image's picture, as the layout names it
  bool hot = false;          // the pointer is over the speed button
  bool pressed = false;      // a speed button held down by the mouse
  bool tracking = false;     // waiting for the pointer to leave
  bool radioFocusing = false;
  std::vector<std::string> listed;  // the texts a list box holds, as syncList put them there
};

struct Win32Backend::FormPeer {
  Win32Backend* backend = nullptr;
  TForm* form = nullptr;
  HWND window = nullptr;
  bool placed = false;
  unsigned dpi = 96;  // what the window is laid out for
  HWND tooltips = nullptr;  // the picture buttons' hints, made with the first one
};

// One drawing of a picture, as a bitmap for the screen.
struct Win32Backend::Picture {
  HBITMAP bitmap = nullptr;
  SIZE size{0, 0};
  COLORREF transparent = 0;  // the bottom-left pixel, the colour a speed button leaves out
};

namespace {

// The tick box column of the file list: a click left of this toggles the item.
const int kTickColumn = 15;

std::string windowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(std::max(0, length)) + 1, '\0');
  const int got = GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(0, got)));
  return text;
}

void setText(HWND window, const std::string& text) {
  if (windowText(window) != text) SetWindowTextA(window, text.c_str());
}

// A bitmap resource (a .bmp file's bytes) as a device-dependent bitmap.
HBITMAP loadBitmap(const std::string& name, SIZE& size) {
  const std::string_view bytes = embeddedResource(name);
  if (bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPFILEHEADER file;
  std::memcpy(&file, bytes.data(), sizeof file);
  if (file.bfType != 0x4D42 || file.bfOffBits >= bytes.size()) return nullptr;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes.data() + sizeof file);
  size.cx = info->bmiHeader.biWidth;
  size.cy = std::abs(info->bmiHeader.biHeight);
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bytes.data() + file.bfOffBits,
                                  info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// The image of an icon file that serves a size best: that size, else the smallest larger one
// (scaled down), else the largest; the images with alpha before those with a palette.
struct IconImage {
  const BYTE* bytes = nullptr;
  DWORD length = 0;
  int width = 0;
  int bitCount = 0;
};

bool servesBetter(const IconImage& image, const IconImage& best, int size) {
  if (!best.bytes) return true;
  auto rank = [size](int width) { return width >= size ? width - size : 1000 + size - width; };
  if (rank(image.width) != rank(best.width)) return rank(image.width) < rank(best.width);
  return image.bitCount > best.bitCount;
}

void findIconImage(std::string_view ico, int size, IconImage& best) {
  if (ico.size() < 6) return;
  const auto* bytes = reinterpret_cast<const BYTE*>(ico.data());
  const int count = bytes[4] | bytes[5] << 8;
  for (int i = 0; i < count; ++i) {
    const size_t at = 6 + 16 * static_cast<size_t>(i);
    if (at + 16 > ico.size()) break;
    IconImage image;
    image.width = bytes[at] ? bytes[at] : 256;
    image.bitCount = bytes[at + 6] | bytes[at + 7] << 8;
    image.length = bytes[at + 8] | bytes[at + 9] << 8 | bytes[at + 10] << 16 |
                   static_cast<DWORD>(bytes[at + 11]) << 24;
    const DWORD offset = bytes[at + 12] | bytes[at + 13] << 8 | bytes[at + 14] << 16 |
                         static_cast<DWORD>(bytes[at + 15]) << 24;
    if (offset > ico.size() || image.length > ico.size() - offset) continue;
    image.bytes = bytes + offset;
    if (servesBetter(image, best, size)) best = image;
  }
}

// The program's icon at a size, from the icon files it carries: MAINICON.ico and the small image
// for 150 % that it lacks.
HICON iconFromFiles(int size) {
  IconImage best;
  for (const char* file : {"MAINICON.ico", "MAINICON-150.ico"})
    findIconImage(embeddedResource(file), size, best);
  if (!best.bytes) return nullptr;
  return CreateIconFromResourceEx(const_cast<BYTE*>(best.bytes), best.length, TRUE, 0x00030000, size,
                                  size, LR_DEFAULTCOLOR);
}

int CALLBACK faceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD type, LPARAM kind) {
  auto& found = *reinterpret_cast<Win32Backend::FaceKind*>(kind);
  // One scalable form of the face is enough.
  if (!(type & RASTER_FONTTYPE)) {
    found = Win32Backend::FaceKind::scalable;
    return 0;
  }
  found = Win32Backend::FaceKind::raster;
  return 1;
}

Win32Backend::FaceKind installedFace(const std::string& face) {
  LOGFONTA font{};
  font.lfCharSet = DEFAULT_CHARSET;
  if (face.size() >= LF_FACESIZE) return Win32Backend::FaceKind::missing;
  std::memcpy(font.lfFaceName, face.c_str(), face.size() + 1);
  Win32Backend::FaceKind found = Win32Backend::FaceKind::missing;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExA(screen, &font, faceFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// Moves a child window to a rectangle of its parent's client area, unless it stands there.
void moveWindow(HWND w, const RECT& to) {
  RECT at;
  GetWindowRect(w, &at);
  MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&at), 2);
  if (!EqualRect(&at, &to))
    SetWindowPos(w, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

TShiftState shiftState() {
  TShiftState s = 0;
  if (GetKeyState(0x10) < 0) s |= ssShift;  // VK_SHIFT
  if (GetKeyState(0x12) < 0) s |= ssAlt;    // VK_MENU
  if (GetKeyState(0x11) < 0) s |= ssCtrl;   // VK_CONTROL
  return s;
}

bool isGroup(const TControl& control) {
  return control.Kind() == "TGroupBox" || control.Kind() == "TRadioGroup";
}

// A path the system gives in UTF-16, in the program's 8-bit form. A name the code page cannot
// spell is reached by its short 8.3 name where the volume keeps one.
std::string programPathOf(const wchar_t* path) {
  bool lossless = true;
  std::string ansi = ansiFromWide(path, static_cast<int>(wcslen(path)), &lossless);
  if (lossless) return ansi;
  wchar_t shortPath[MAX_PATH];
  const DWORD length = GetShortPathNameW(path, shortPath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return ansi;
  std::string spelt = ansiFromWide(shortPath, static_cast<int>(length), &lossless);
  return lossless ? spelt : ansi;
}

class Guard {
public:
  explicit Guard(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~Guard() { flag_ = was_; }

private:
  bool& flag_;
  bool was_;
};

}  // namespace

Win32Backend::Win32Backend(HINSTANCE instance)
    : instance_(instance), colours_(Win32Colours::current()), face_(CreateSolidBrush(colours_.face)) {
  // The standard controls, and the tooltips of the picture buttons.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXA cls{};
  if (!GetClassInfoExA(instance_, kFormClass, &cls)) {
    cls = {};
    cls.cbSize = sizeof cls;
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = formProc;
    cls.hInstance = instance_;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // No class brush: each backend paints the face with its own brush (WM_ERASEBKGND).
    cls.lpszClassName = kFormClass;
    RegisterClassExA(&cls);
  }
}

Win32Backend::~Win32Backend() {
  // The forms may be gone already: cut the windows loose from them before destroying. Their
  // messages meanwhile go straight to their own procedures.
  byWindow_.clear();
  for (auto& [form, peer] : forms_) {
    SetWindowLongPtrA(peer->window, GWLP_USERDATA, 0);
    DestroyWindow(peer->window);
  }
  for (auto& [key, font] : fonts_) DeleteObject(font);
  for (auto& [name, picture] : pictures_)
    if (picture->bitmap) DeleteObject(picture->bitmap);
  for (auto& [size, icon] : icons_)
    if (icon) DestroyIcon(icon);
  DeleteObject(face_);
}

std::string Win32Backend::chooseFace(const LayoutFont& font, unsigned dpi,
                                     const std::function<FaceKind(const std::string&)>& installed) {
  auto usable = [&](const std::string& face) {
    const FaceKind kind = installed(face);
    return kind == FaceKind::scalable || (kind == FaceKind::raster && dpi == 96);
  };
  if (usable(font.face)) return font.face;
  for (const std::string& fallback : font.fallbacks)
    if (usable(fallback)) return fallback;
  // Nothing better: the system finds the closest it has to the layout's face.
  return font.face;
}

unsigned Win32Backend::dpiOf(const TForm& form) const {
  FormPeer* fp = formPeerOf(form);
  return fp ? fp->dpi : 96;
}

const Win32Backend::Picture* Win32Backend::pictureFor(const std::string& name, unsigned dpi) {
  if (name.empty()) return nullptr;
  const std::string file = pictureForDpi(name, static_cast<int>(dpi)).name;
  auto& slot = pictures_[file];
  if (!slot) {
    slot = std::make_unique<Picture>();
    slot->bitmap = loadBitmap(file, slot->size);
    if (slot->bitmap) {
      // Speed buttons take the colour of the glyph's bottom-left pixel as transparent.
      HDC screen = GetDC(nullptr);
      HDC memory = CreateCompatibleDC(screen);
      HGDIOBJ old = SelectObject(memory, slot->bitmap);
      slot->transparent = GetPixel(memory, 0, slot->size.cy - 1);
      SelectObject(memory, old);
      DeleteDC(memory);
      ReleaseDC(nullptr, screen);
    }
  }
  return slot->bitmap ? slot.get() : nullptr;
}

HICON Win32Backend::iconOfSize(int size) {
  auto it = icons_.find(size);
  if (it == icons_.end()) it = icons_.emplace(size, iconFromFiles(size)).first;
  return it->second;
}

void Win32Backend::setIcons(FormPeer& fp) {
  // The sizes the title bar and the task bar ask for at the window's density.
  if (HICON big = iconOfSize(metricAt(SM_CXICON, fp.dpi)))
    SendMessageA(fp.window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HICON small = iconOfSize(metricAt(SM_CXSMICON, fp.dpi)))
    SendMessageA(fp.window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

HFONT Win32Backend::resolveFont(const LayoutFont& font, unsigned dpi) {
  const int height = font.heightAt(static_cast<int>(dpi));
  // Bitmap faces serve 96 dpi only, so the face may differ elsewhere at the same height.
  const std::string key = font.face + "|" + std::to_string(height) + (font.bold ? "|b" : "") +
                          (dpi == 96 ? "" : "|s");
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const std::string face = chooseFace(font, dpi, installedFace);
  // A negative height asks for the character height, the cell less its internal leading.
  HFONT made = CreateFontA(-height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                           FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  fonts_[key] = made;
  return made;
}

HFONT Win32Backend::fontFor(const TForm& form, const std::string& name, unsigned dpi) {
  const Layout& layout = form.WindowLayout();
  const LayoutFont* font = layout.findFont(name.empty() ? layout.font : name);
  if (!font) font = layout.findFont(layout.font);
  return font ? resolveFont(*font, dpi) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

Win32Backend::Peer* Win32Backend::peerOf(HWND window) const {
  auto it = byWindow_.find(window);
  return it == byWindow_.end() ? nullptr : it->second;
}

Win32Backend::FormPeer* Win32Backend::formPeerOf(const TForm& form) const {
  auto it = forms_.find(&form);
  return it == forms_.end() ? nullptr : it->second.get();
}

HWND Win32Backend::windowOf(const TControl& control) const {
  if (const TForm* form = dynamic_cast<const TForm*>(&control); form && form == control.Form())
    if (FormPeer* fp = formPeerOf(*form)) return fp->window;
  auto it = peers_.find(&control);
  return it == peers_.end() ? nullptr : it->second->window;
}

HWND Win32Backend::radioButton(const TRadioGroup& group, int index) const {
  auto it = peers_.find(&group);
  if (it == peers_.end() || index < 0 || index >= static_cast<int>(it->second->radios.size()))
    return nullptr;
  return it->second->radios[static_cast<size_t>(index)];
}

TControl* Win32Backend::controlOf(HWND window) const {
  if (Peer* p = peerOf(window)) return p->control;
  for (const auto& [form, fp] : forms_)
    if (fp->window == window) return fp->form;
  return nullptr;
}

void Win32Backend::formCreated(TForm& form) {
  const Layout& layout = form.WindowLayout();
  auto owned = std::make_unique<FormPeer>();
  FormPeer& fp = *owned;
  fp.backend = this;
  fp.form = &form;
  forms_[&form] = std::move(owned);

  const bool sizeable = layout.prop("border") == "sizeable";
  const DWORD style = sizeable ? WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN
                               : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                     WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
  // A form that takes drops takes them anywhere on it: a drop on a control goes up to it.
  const DWORD exStyle = WS_EX_CONTROLPARENT | (form.OnDropFiles ? WS_EX_ACCEPTFILES : 0);
  // Every window but the main one belongs to it: it stays above it and has no task-bar button.
  HWND owner = nullptr;
  if (TForm* main = form.Application().MainForm(); main && main != &form)
    if (FormPeer* mp = formPeerOf(*main)) owner = mp->window;
  fp.window = CreateWindowExA(exStyle, kFormClass, form.Caption().c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, 0, 0, owner, nullptr, instance_, &fp);
  // Without a window there is nothing to run (under Wine: no display to put it on).
  if (!fp.window)
    throw std::runtime_error("Cannot create the window \"" + form.Caption() + "\" (system error " +
                             std::to_string(GetLastError()) + ")");
  // Sized once it exists: only then is the screen it stands on, and so its density, known.
  fp.dpi = windowDpi(fp.window);
  const SIZE size = frameSize(fp, fp.dpi);
  SetWindowPos(fp.window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  setIcons(fp);

  // Child windows are created in tab order, as the dialog manager walks them; the labels, the
  // picture and the picture buttons come last, so every other control lies above them.
  std::vector<TControl*> order;
  for (const auto& c : form.Controls()) order.push_back(c.get());
  auto rank = [](TControl* c) { return c->CanFocus() ? c->TabOrder() : 1000; };
  std::stable_sort(order.begin(), order.end(),
                   [&](TControl* a, TControl* b) { return rank(a) < rank(b); });
  // Parents before their children: a group's controls follow once the group exists.
  std::vector<TControl*> pending = order;
  while (!pending.empty()) {
    std::vector<TControl*> later;
    for (TControl* c : pending) {
      HWND parent = c->Parent() == &form ? fp.window : windowOf(*c->Parent());
      if (parent) {
        build(fp, *c, parent);
      } else {
        later.push_back(c);
      }
    }
    if (later.size() == pending.size()) break;  // a parent that is no window: nothing to hang on
    pending.swap(later);
  }
  sync(form);
}

SIZE Win32Backend::frameSize(const FormPeer& fp, unsigned dpi) const {
  const Layout& layout = fp.form->WindowLayout();
  // The client area the controls were placed in, scaled, and the frame the system draws around
  // it at that density: thicker than the one a layout's outer size was drawn around (Windows 10
  // and later), the window grows so that nothing is cut off.
  const PixelSize client = designClientSize(layout, static_cast<int>(dpi));
  RECT r{0, 0, client.width, client.height};
  adjustForDpi(r, static_cast<DWORD>(GetWindowLongPtrA(fp.window, GWL_STYLE)),
               static_cast<DWORD>(GetWindowLongPtrA(fp.window, GWL_EXSTYLE)), dpi);
  const PixelSize frame{r.right - r.left - client.width, r.bottom - r.top - client.height};
  const PixelSize outer = outerSizeFor(layout, static_cast<int>(dpi), frame);
  return {outer.width, outer.height};
}

void Win32Backend::layOut(FormPeer& fp) {
  // Fonts first: a label's size follows its text.
  for (auto& [control, peer] : peers_) {
    if (peer->owner != &fp) continue;
    HFONT font = fontFor(*fp.form, control->FontName(), fp.dpi);
    SendMessageA(peer->window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (HWND radio : peer->radios) SendMessageA(radio, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  for (auto& [control, peer] : peers_)
    if (peer->owner == &fp) place(*peer);
  setIcons(fp);
  RedrawWindow(fp.window, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Win32Backend::place(Peer& peer) {
  TControl& control = *peer.control;
  const unsigned dpi = peer.owner->dpi;
  // The edges scale in window coordinates; the parent's scaled corner is the origin.
  const TControl* parent = control.Parent();
  const bool inGroup = parent && parent != control.Form();
  const int originX = inGroup ? px(parent->WindowLeft(), dpi) : 0;
  const int originY = inGroup ? px(parent->WindowTop(), dpi) : 0;
  auto scaled = [&](int left, int top, int width, int height, int x0, int y0) {
    return RECT{px(left, dpi) - x0, px(top, dpi) - y0, px(left + width, dpi) - x0,
                px(top + height, dpi) - y0};
  };
  const RECT want = scaled(control.WindowLeft(), control.WindowTop(), control.Width(),
                           control.Height(), originX, originY);
  int width = want.right - want.left;
  int height = want.bottom - want.top;
  HWND w = peer.window;
  if (control.Kind() == "TLabel") {
    // Labels size themselves to their text: a face wider or taller than the designed one never
    // clips.
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(w, WM_GETFONT, 0, 0)));
    SIZE extent{0, 0};
    const std::string& caption = control.Caption();
    GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    width = std::max(width, static_cast<int>(extent.cx) + 1);
    height = std::max(height, static_cast<int>(metrics.tmHeight));
  }
  moveWindow(w, {want.left, want.top, want.left + width, want.top + height});

  if (control.Kind() == "TCheckListBox") {
    const int rowHeight = std::stoi(control.Definition().prop("itemheight", "13"));
    if (SendMessageA(w, LB_GETITEMHEIGHT, 0, 0) != px(rowHeight, dpi))
      SendMessageA(w, LB_SETITEMHEIGHT, 0, px(rowHeight, dpi));
  } else if (control.Kind() == "TRadioGroup") {
    auto& group = static_cast<TRadioGroup&>(control);
    for (size_t i = 0; i < peer.radios.size(); ++i) {
      // The row rule works in the layout's pixels; the rows scale like any rectangle.
      const TRect row = group.RowRect(static_cast<int>(i));
      const RECT r = scaled(group.WindowLeft() + row.left, group.WindowTop() + row.top, row.width,
                            row.height, px(group.WindowLeft(), dpi), px(group.WindowTop(), dpi));
      moveWindow(peer.radios[i], r);
    }
  }
}

void Win32Backend::build(FormPeer& fp, TControl& control, HWND parent) {
  TForm& form = *fp.form;
  const std::string& kind = control.Kind();
  auto owned = std::make_unique<Peer>();
  Peer& peer = *owned;
  peer.control = &control;

  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  const char* cls = "STATIC";
  std::string text = control.Caption();
  if (kind == "TLabel") {
    style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
  } else if (kind == "TButton") {
    cls = "BUTTON";
    style |= BS_PUSHBUTTON;
  } else if (kind == "TSpeedButton") {
    cls = "BUTTON";
    style |= BS_OWNERDRAW;
    // An owner-drawn button shows no text; its text is its name for a screen reader.
    text = static_cast<TSpeedButton&>(control).Hint();
    peer.picture = static_cast<TSpeedButton&>(control).Glyph();
  } else if (kind == "TImage") {
    style |= SS_OWNERDRAW;
    peer.picture = static_cast<TImage&>(control).Picture();
  } else if (kind == "TCheckListBox") {
    cls = "LISTBOX";
    style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
    exStyle |= WS_EX_CLIENTEDGE;
  } else if (kind == "TRadioGroup" || kind == "TGroupBox") {
    cls = "BUTTON";
    style |= BS_GROUPBOX;
    // The dialog manager walks into the group for its tab stops.
    exStyle |= WS_EX_CONTROLPARENT;
  } else if (kind == "TCheckBox") {
    cls = "BUTTON";
    style |= BS_CHECKBOX;
  } else if (kind == "TEdit") {
    cls = "EDIT";
    style |= ES_AUTOHSCROLL;
    exStyle |= WS_EX_CLIENTEDGE;
  }
  if (control.CanFocus() && !isGroup(control)) style |= WS_TABSTOP;

  // Created at no size: place() puts it where the layout says at the window's density.
  peer.owner = &fp;
  peer.window = CreateWindowExA(exStyle, cls, text.c_str(), style, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)), instance_,
                                nullptr);
  HFONT font = fontFor(form, control.FontName(), fp.dpi);
  SendMessageA(peer.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  byWindow_[peer.window] = &peer;
  // Every control's window answers a screen reader itself (WM_GETOBJECT); some take input too.
  subclassWindow(peer.window);

  if (kind == "TRadioGroup") {
    auto& group = static_cast<TRadioGroup&>(control);
    for (int i = 0; i < group.Count(); ++i) {
      // Not automatic: the control decides which button shows the dot.
      DWORD radioStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_RADIOBUTTON;
      if (i == 0) radioStyle |= WS_GROUP;
      HWND radio = CreateWindowExA(0, "BUTTON", group.Item(i).c_str(), radioStyle, 0, 0, 0, 0, peer.window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)),
                                   instance_, nullptr);
      SendMessageA(radio, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      subclassWindow(radio);
      peer.radios.push_back(radio);
      byWindow_[radio] = &peer;
    }
  }
  if (kind == "TSpeedButton") addTooltip(fp, peer.window, text);
  peers_[&control] = std::move(owned);
  sync(control);
}

void Win32Backend::addTooltip(FormPeer& fp, HWND tool, const std::string& hint) {
  if (hint.empty()) return;
  if (!fp.tooltips) {
    fp.tooltips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                                  WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, fp.window, nullptr,
                                  instance_, nullptr);
    if (!fp.tooltips) return;
  }
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  // The tooltip watches the button's own mouse messages.
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = fp.window;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = const_cast<char*>(hint.c_str());
  SendMessageA(fp.tooltips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void Win32Backend::setTooltip(FormPeer& fp, HWND tool, const std::string& text) {
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  info.hwnd = fp.window;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  if (!fp.tooltips ||
      !SendMessageA(fp.tooltips, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info))) {
    addTooltip(fp, tool, text);
    return;
  }
  if (text.empty()) {
    SendMessageA(fp.tooltips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    return;
  }
  info.lpszText = const_cast<char*>(text.c_str());
  SendMessageA(fp.tooltips, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

void Win32Backend::sync(TControl& control) {
  if (&control == control.Form()) {
    if (FormPeer* fp = formPeerOf(static_cast<TForm&>(control))) setText(fp->window, control.Caption());
    return;
  }
  auto it = peers_.find(&control);
  if (it == peers_.end()) return;
  Peer& peer = *it->second;
  HWND w = peer.window;
  Guard guard(syncing_);
  const std::string& kind = control.Kind();

  if (kind == "TLabel") setText(w, control.Caption());
  place(peer);

  if (kind == "TButton" || kind == "TGroupBox") {
    setText(w, control.Caption());
  } else if (kind == "TCheckBox") {
    setText(w, control.Caption());
    SendMessageA(w, BM_SETCHECK, static_cast<TCheckBox&>(control).Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  } else if (kind == "TEdit") {
    setText(w, control.Caption());
    if (static_cast<TEdit&>(control).AllSelected()) SendMessageA(w, EM_SETSEL, 0, -1);
  } else if (kind == "TRadioGroup") {
    auto& group = static_cast<TRadioGroup&>(control);
    setText(w, control.Caption());
    const int selected = group.ItemIndex();
    FormPeer* fp = control.Form() ? formPeerOf(*control.Form()) : nullptr;
    for (size_t i = 0; i < peer.radios.size(); ++i) {
      HWND radio = peer.radios[i];
      const int index = static_cast<int>(i);
      if (index < group.Count()) setText(radio, group.Item(index));
      if (fp && index < group.Count()) setTooltip(*fp, radio, group.ItemDescription(index));
      SendMessageA(radio, BM_SETCHECK, index == selected ? BST_CHECKED : BST_UNCHECKED, 0);
      // Tab lands on the selected button, or on the first while none is selected.
      const bool stop = index == std::max(0, selected);
      LONG_PTR s = GetWindowLongPtrA(radio, GWL_STYLE);
      const LONG_PTR wanted = stop ? (s | WS_TABSTOP) : (s & ~static_cast<LONG_PTR>(WS_TABSTOP));
      if (wanted != s) SetWindowLongPtrA(radio, GWL_STYLE, wanted);
    }
  } else if (kind == "TCheckListBox") {
    syncList(peer, static_cast<TCheckListBox&>(control));
  } else if (kind == "TImage" || kind == "TSpeedButton") {
    InvalidateRect(w, nullptr, FALSE);
  }
}

void Win32Backend::syncList(Peer& peer, const TCheckListBox& list) {
  HWND w = peer.window;
  const auto& items = list.Items();
  // The texts are compared with what this backend put in the box, without asking the box for
  // each; only the items past the common start are replaced.
  size_t same = 0;
  while (same < items.size() && same < peer.listed.size() && peer.listed[same] == items[same].text)
    ++same;
  if (same < peer.listed.size() || same < items.size()) {
    SendMessageA(w, WM_SETREDRAW, FALSE, 0);
    if (same == 0) {
      SendMessageA(w, LB_RESETCONTENT, 0, 0);
    } else {
      for (size_t i = peer.listed.size(); i > same; --i) SendMessageA(w, LB_DELETESTRING, i - 1, 0);
    }
    peer.listed.resize(same);
    if (items.size() > same)
      SendMessageA(w, LB_INITSTORAGE, items.size() - same, 0);
    for (size_t i = same; i < items.size(); ++i) {
      SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i].text.c_str()));
      peer.listed.push_back(items[i].text);
    }
    SendMessageA(w, WM_SETREDRAW, TRUE, 0);
  }
  if (SendMessageA(w, LB_GETCURSEL, 0, 0) != list.ItemIndex())
    SendMessageA(w, LB_SETCURSEL, static_cast<WPARAM>(list.ItemIndex()), 0);
  InvalidateRect(w, nullptr, TRUE);
}

void Win32Backend::controlChanged(TControl& control) {
  sync(control);
  announcer_.controlChanged(*this, control);
}

void Win32Backend::focusControl(TControl& control) {
  HWND target = windowOf(control);
  if (control.Kind() == "TRadioGroup") {
    auto& group = static_cast<TRadioGroup&>(control);
    target = radioButton(group, std::max(0, group.ItemIndex()));
  }
  if (target) SetFocus(target);
}

void Win32Backend::showForm(TForm& form) {
  FormPeer* fp = formPeerOf(form);
  if (!fp) return;
  HWND w = fp->window;
  if (!fp->placed) {
    fp->placed = true;
    if (form.WindowLayout().prop("position") == "desktopcenter") {
      // The desktop across all monitors.
      const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
      const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
      const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
      const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
      for (int pass = 0; pass < 2; ++pass) {
        RECT r;
        GetWindowRect(w, &r);
        SetWindowPos(w, nullptr, left + (width - (r.right - r.left)) / 2,
                     top + (height - (r.bottom - r.top)) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Moved onto a screen of another density, the window took another size: centre that.
        RECT now;
        GetWindowRect(w, &now);
        if (now.right - now.left == r.right - r.left && now.bottom - now.top == r.bottom - r.top) break;
      }
    }
  }
  ShowWindow(w, SW_SHOW);
  SetForegroundWindow(w);
  BringWindowToTop(w);
  if (TControl* focus = form.ActiveControl()) focusControl(*focus);
}

void Win32Backend::showModal(TForm& form) {
  FormPeer* fp = formPeerOf(form);
  if (!fp) return;
  // As a dialog box: the owner takes no input until the form hides again.
  TForm* main = form.Application().MainForm();
  FormPeer* owner = main && main != &form ? formPeerOf(*main) : nullptr;
  if (owner) EnableWindow(owner->window, FALSE);
  showForm(form);
  MSG message;
  bool quitting = false;
  while (form.Showing()) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got <= 0) {
      quitting = got == 0;
      break;
    }
    dispatch(message);
    noteFocus();
  }
  // The owner is enabled before the form goes, so that it, not another program, is activated.
  if (owner) {
    EnableWindow(owner->window, TRUE);
    SetForegroundWindow(owner->window);
  }
  if (form.Showing()) hideForm(form);
  // The program's end asked for meanwhile is left for the main loop.
  if (quitting) PostQuitMessage(static_cast<int>(message.wParam));
}

int Win32Backend::popupMenu(TForm& form, int x, int y, const std::vector<TMenuItem>& items) {
  FormPeer* fp = formPeerOf(form);
  if (!fp) return -1;
  HMENU menu = CreatePopupMenu();
  if (!menu) return -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TMenuItem& item = items[i];
    if (item.separator)
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuA(menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED),
                  static_cast<UINT_PTR>(i + 1), item.caption.c_str());
  }
  POINT at{px(x, fp->dpi), px(y, fp->dpi)};
  ClientToScreen(fp->window, &at);
  // The menu's own loop; the answer is the chosen item's number, 0 for none.
  const int chosen = static_cast<int>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0,
      fp->window, nullptr));
  DestroyMenu(menu);
  return chosen - 1;
}

std::string Win32Backend::chooseFolder(TForm& form, const std::string& title,
                                      const std::string& startFolder) {
  FormPeer* fp = formPeerOf(form);
  // COM on this thread for as long as the dialog needs it; a thread that has it already keeps it.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::string chosen;
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog)))) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                       FOS_NOCHANGEDIR);
    dialog->SetTitle(wideFromAnsi(title).c_str());
    IShellItem* start = nullptr;
    if (!startFolder.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(wideFromAnsi(startFolder).c_str(), nullptr,
                                              IID_IShellItem, reinterpret_cast<void**>(&start)))) {
      dialog->SetFolder(start);
      start->Release();
    }
    IShellItem* result = nullptr;
    if (SUCCEEDED(dialog->Show(fp ? fp->window : nullptr)) && SUCCEEDED(dialog->GetResult(&result))) {
      PWSTR path = nullptr;
      if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        chosen = programPathOf(path);
        CoTaskMemFree(path);
      }
      result->Release();
    }
    dialog->Release();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return chosen;
}

void Win32Backend::contextMenu(TRadioGroup& group, Peer& peer, HWND window, LPARAM at) {
  POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (p.x == -1 && p.y == -1) {
    group.userKeyDown(VK_APPS, 0);
    return;
  }
  ScreenToClient(peer.window, &p);
  const unsigned dpi = peer.owner->dpi;
  const auto radio = std::find(peer.radios.begin(), peer.radios.end(), window);
  const int row = radio == peer.radios.end() ? -1 : static_cast<int>(radio - peer.radios.begin());
  // Back to the layout's pixels, in which the controls think.
  group.userContextMenu(row, MulDiv(p.x, 96, static_cast<int>(dpi)),
                        MulDiv(p.y, 96, static_cast<int>(dpi)));
  sync(group);
}

void Win32Backend::hideForm(TForm& form) {
  FormPeer* fp = formPeerOf(form);
  if (!fp) return;
  // The form reopens with the control that had the focus when it was hidden.
  noteFocus();
  ShowWindow(fp->window, SW_HIDE);
}

void Win32Backend::bringToFront(TForm& form) {
  FormPeer* fp = formPeerOf(form);
  if (!fp || !IsWindowVisible(fp->window)) return;
  if (IsIconic(fp->window)) ShowWindow(fp->window, SW_RESTORE);
  SetForegroundWindow(GetLastActivePopup(fp->window));
}

TRect Win32Backend::outerRect(const TForm& form) {
  FormPeer* fp = formPeerOf(form);
  if (!fp) return {};
  RECT r;
  GetWindowRect(fp->window, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void Win32Backend::moveForm(TForm& form, int left, int top) {
  if (FormPeer* fp = formPeerOf(form))
    SetWindowPos(fp->window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::uintptr_t Win32Backend::nativeHandle(const TForm& form) {
  FormPeer* fp = formPeerOf(form);
  return fp ? reinterpret_cast<std::uintptr_t>(fp->window) : 0;
}

void Win32Backend::dispatch(MSG& message) {
  // Enter on a focused push button presses it, as in a dialog box, where the focused button is
  // the default one. These windows are no dialog boxes, so the navigation below would not.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
    if (Peer* peer = peerOf(message.hwnd); peer && peer->control->Kind() == "TButton") {
      static_cast<TButton&>(*peer->control).userClick();
      return;
    }
  }
  if (message.hwnd) {
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    for (const auto& [form, fp] : forms_)
      if (fp->window == root && IsDialogMessageA(root, &message)) return;
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

namespace {

// Asks the window's thread to run what was posted; modal loops dispatch it too.
const UINT kRunPosted = WM_APP + 0x4D;

}  // namespace

void Win32Backend::post(std::function<void()> task) {
  posted_.push_back(std::move(task));
  // A window's message reaches it in every loop, the message boxes' too; before any window
  // exists, the thread's own queue holds it for the main loop.
  if (!forms_.empty()) {
    for (const auto& [form, fp] : forms_)
      if (form == form->Application().MainForm() && PostMessageA(fp->window, kRunPosted, 0, 0))
        return;
  }
  PostThreadMessageA(GetCurrentThreadId(), kRunPosted, 0, 0);
}

void Win32Backend::runPosted() {
  while (!posted_.empty()) {
    std::function<void()> task = std::move(posted_.front());
    posted_.pop_front();
    task();
  }
}

void Win32Backend::runMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!message.hwnd && message.message == kRunPosted) {
      runPosted();
      continue;
    }
    dispatch(message);
    noteFocus();
  }
}

void Win32Backend::quit() { PostQuitMessage(0); }

void Win32Backend::noteFocus() {
  TControl* c = controlOf(GetFocus());
  if (c && c != c->Form() && c->Form()->ActiveControl() != c) c->Form()->userFocus(c);
}

LRESULT CALLBACK Win32Backend::formProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* fp = reinterpret_cast<FormPeer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!fp || !fp->window) return DefWindowProcA(window, message, wParam, lParam);
  return fp->backend->formMessage(*fp, window, message, wParam, lParam);
}

LRESULT Win32Backend::formMessage(FormPeer& fp, HWND window, UINT message, WPARAM wParam,
                                  LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, face_);
      return 1;
    }
    case WM_COMMAND:
      // Enter and Escape reach the window as IDOK and IDCANCEL: the window has no default or
      // cancel button, so they do nothing, whichever control the navigation names (Wine names
      // the focused one, which a click code would toggle or select).
      if (lParam && LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)
        command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_DRAWITEM:
      drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_MEASUREITEM: {
      // A first guess while the list is made; it takes the layout's row height at once.
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (m->CtlType == ODT_LISTBOX) m->itemHeight = static_cast<UINT>(px(13, fp.dpi));
      return TRUE;
    }
    case kGetDpiScaledSizeMessage: {
      // Asked before a move to a screen of another density: a window at its own size takes its
      // own size there, by the same rule as when it was made; a sizeable window the user has
      // resized lets the system scale what it has.
      if (GetWindowLongPtrA(window, GWL_STYLE) & WS_THICKFRAME) {
        RECT now;
        GetWindowRect(window, &now);
        const SIZE own = frameSize(fp, fp.dpi);
        if (now.right - now.left != own.cx || now.bottom - now.top != own.cy) return FALSE;
      }
      *reinterpret_cast<SIZE*>(lParam) = frameSize(fp, LOWORD(wParam));
      return TRUE;
    }
    case kDpiChangedMessage: {
      // Moved to a screen of another density: lay the window out again for it and take the
      // rectangle the system suggests, which keeps its size in points.
      fp.dpi = LOWORD(wParam);
      layOut(fp);
      const RECT& r = *reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return controlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        TControl* c = controlOf(reinterpret_cast<HWND>(wParam));
        if (c && c->Cursor() == TCursor::crHandPoint) {
          SetCursor(LoadCursor(nullptr, IDC_HAND));
          return TRUE;
        }
      }
      break;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
      // High contrast turned on or off, or another scheme chosen, while the program runs.
      followColours();
      break;
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(wParam);
      std::vector<std::string> paths;
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        const UINT length = DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size()));
        path.resize(length);
        if (!path.empty()) paths.push_back(programPathOf(path.c_str()));
      }
      DragFinish(drop);
      fp.form->userDropFiles(paths);
      return 0;
    }
    case WM_CLOSE:
      // The form decides: the main window ends the program, any other only hides.
      fp.form->userClose();
      return 0;
    case kRunPosted:
      runPosted();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        noteFocus();
      } else if (TControl* focus = fp.form->ActiveControl(); focus && !HIWORD(wParam)) {
        focusControl(*focus);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void Win32Backend::command(HWND child, UINT code) {
  Peer* peer = peerOf(child);
  if (!peer) return;
  TControl& c = *peer->control;
  const std::string& kind = c.Kind();
  if (kind == "TButton" && code == BN_CLICKED) {
    static_cast<TButton&>(c).userClick();
  } else if (kind == "TCheckBox" && code == BN_CLICKED) {
    static_cast<TCheckBox&>(c).userClick();
    sync(c);
  } else if (kind == "TRadioGroup" && code == BN_CLICKED && child != peer->window &&
             !peer->radioFocusing) {
    const auto at = std::find(peer->radios.begin(), peer->radios.end(), child);
    static_cast<TRadioGroup&>(c).userSelect(static_cast<int>(at - peer->radios.begin()));
    // The handler may have moved the selection elsewhere; show what the control holds.
    sync(c);
  } else if (kind == "TEdit" && code == EN_CHANGE && !syncing_) {
    static_cast<TEdit&>(c).userSetText(windowText(child));
  } else if (kind == "TCheckListBox" && code == LBN_SELCHANGE) {
    const auto index = static_cast<int>(SendMessageA(child, LB_GETCURSEL, 0, 0));
    if (index >= 0) static_cast<TCheckListBox&>(c).userSelect(index);
  }
}

LRESULT Win32Backend::controlColour(HDC dc, HWND child) {
  COLORREF text = colours_.text;
  // Under high contrast every text takes the scheme's colour, headings too.
  if (Peer* peer = peerOf(child); peer && !colours_.highContrast) {
    const Layout& layout = peer->control->Form()->WindowLayout();
    if (const LayoutFont* f = layout.findFont(peer->control->FontName()); f && f->red >= 0)
      text = RGB(f->red, f->green, f->blue);
  }
  SetTextColor(dc, text);
  SetBkColor(dc, colours_.face);
  return reinterpret_cast<LRESULT>(face_);
}

bool Win32Backend::followColours() {
  const Win32Colours now = Win32Colours::current();
  if (now == colours_) return false;
  colours_ = now;
  DeleteObject(face_);
  face_ = CreateSolidBrush(colours_.face);
  for (auto& [form, fp] : forms_)
    RedrawWindow(fp->window, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  return true;
}

void Win32Backend::drawItem(const DRAWITEMSTRUCT& item) {
  Peer* peer = peerOf(item.hwndItem);
  if (!peer) return;
  const std::string& kind = peer->control->Kind();
  if (kind == "TCheckListBox") {
    drawListItem(*peer, item);
  } else if (kind == "TSpeedButton") {
    drawSpeedButton(*peer, item);
  } else if (kind == "TImage") {
    // Opaque and unscaled from the top-left corner, in its drawing for the window's density;
    // what does not fit is cut off.
    RECT r = item.rcItem;
    FillRect(item.hDC, &r, face_);
    if (colours_.highContrast) {
      drawLampInScheme(*peer, item);
      return;
    }
    const Picture* picture = pictureFor(peer->picture, peer->owner->dpi);
    if (!picture) return;
    HDC memory = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(memory, picture->bitmap);
    BitBlt(item.hDC, 0, 0, std::min<LONG>(r.right, picture->size.cx),
           std::min<LONG>(r.bottom, picture->size.cy), memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
}

void Win32Backend::drawLampInScheme(Peer& peer, const DRAWITEMSTRUCT& item) {
  // The picture's lamp (columns 4 to 15, rows 1 to 15 at 96 dpi), in the scheme's highlight
  // with an edge in its text colour: it stays visible on any ground the scheme has.
  const unsigned dpi = peer.owner->dpi;
  const RECT lamp{item.rcItem.left + px(4, dpi), item.rcItem.top + px(1, dpi),
                  item.rcItem.left + px(16, dpi), item.rcItem.top + px(16, dpi)};
  HBRUSH face = CreateSolidBrush(colours_.lampFace);
  HPEN edge = CreatePen(PS_INSIDEFRAME, std::max(1, static_cast<int>(dpi / 96)), colours_.lampEdge);
  HGDIOBJ oldBrush = SelectObject(item.hDC, face);
  HGDIOBJ oldPen = SelectObject(item.hDC, edge);
  Rectangle(item.hDC, lamp.left, lamp.top, lamp.right, lamp.bottom);
  SelectObject(item.hDC, oldPen);
  SelectObject(item.hDC, oldBrush);
  DeleteObject(edge);
  DeleteObject(face);
}

void Win32Backend::drawListItem(Peer& peer, const DRAWITEMSTRUCT& item) {
  auto& list = static_cast<TCheckListBox&>(*peer.control);
  const int index = static_cast<int>(item.itemID);
  if (item.itemID == static_cast<UINT>(-1) || index >= list.Count()) {
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
    return;
  }
  const auto& entry = list.Items()[static_cast<size_t>(index)];
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const unsigned dpi = peer.owner->dpi;
  HBRUSH ground = CreateSolidBrush(colours_.listGround);
  FillRect(dc, &r, ground);
  DeleteObject(ground);
  RECT box{r.left + px(2, dpi), r.top + px(1, dpi), r.left + px(13, dpi), r.top + px(12, dpi)};
  UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
  if (entry.checked) state |= DFCS_CHECKED;
  if (!entry.enabled) state |= DFCS_INACTIVE;
  DrawFrameControl(dc, &box, DFC_BUTTON, state);

  RECT text = r;
  text.left += px(kTickColumn, dpi);
  const bool selected = item.itemState & ODS_SELECTED;
  if (selected) {
    HBRUSH accent = CreateSolidBrush(colours_.selection);
    FillRect(dc, &text, accent);
    DeleteObject(accent);
  }
  COLORREF colour = selected ? colours_.selectionText : colours_.listText;
  // A locked item reads as greyed, highlighted or not.
  if (!entry.enabled) colour = selected ? colours_.lockedSelected : colours_.locked;
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(item.hwndItem, WM_GETFONT, 0, 0)));
  RECT inner = text;
  inner.left += px(2, dpi);
  DrawTextA(dc, entry.text.c_str(), static_cast<int>(entry.text.size()), &inner,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &text);
}

void Win32Backend::drawSpeedButton(Peer& peer, const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT r = item.rcItem;
  const unsigned dpi = peer.owner->dpi;
  FillRect(dc, &r, face_);
  // Flat: a face and a frame only while the pointer is over it or it is held down.
  if (peer.pressed || peer.hot) {
    HBRUSH brush = CreateSolidBrush(peer.pressed ? colours_.pressedFace : colours_.hotFace);
    HPEN pen = CreatePen(PS_SOLID, std::max(1, static_cast<int>(dpi / 96)),
                         peer.pressed ? colours_.selection : colours_.hotBorder);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    RoundRect(dc, r.left, r.top, r.right, r.bottom, px(6, dpi), px(6, dpi));
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  const Picture* glyph = pictureFor(peer.picture, dpi);
  if (!glyph) return;
  // Centred and unscaled, in its drawing for the window's density; the halves of an overhang
  // are rounded toward zero, so a 27-pixel glyph in a 24-pixel button overhangs one pixel left
  // and top, two right and bottom.
  const int x = ((r.right - r.left) - glyph->size.cx) / 2;
  const int y = ((r.bottom - r.top) - glyph->size.cy) / 2;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, glyph->bitmap);
  TransparentBlt(dc, r.left + x, r.top + y, glyph->size.cx, glyph->size.cy, memory, 0, 0,
                 glyph->size.cx, glyph->size.cy, glyph->transparent);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void Win32Backend::subclassWindow(HWND window) {
  // The window keeps its backend, and the backend the window's own procedure. Not comctl32's
  // SetWindowSubclass, which keeps its chain in a window property: Wine keeps those in its
  // server, so that every message to a control, thousands while the file list fills, cost a
  // round trip to it.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ownProcs_[window] = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(childProc)));
}

LRESULT Win32Backend::passOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto it = ownProcs_.find(window);
  if (it == ownProcs_.end()) return DefWindowProcA(window, message, wParam, lParam);
  const WNDPROC own = it->second;
  // The window's last message: it no longer needs its entry.
  if (message == WM_NCDESTROY) ownProcs_.erase(it);
  return CallWindowProcA(own, window, message, wParam, lParam);
}

LRESULT CALLBACK Win32Backend::childProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* backend = reinterpret_cast<Win32Backend*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  Peer* peer = backend->peerOf(window);
  if (!peer) return backend->passOn(window, message, wParam, lParam);
  return backend->childMessage(*peer, window, message, wParam, lParam);
}

LRESULT Win32Backend::childMessage(Peer& peer, HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
  TControl& c = *peer.control;
  const std::string& kind = c.Kind();

  if (message == WM_GETOBJECT)
    if (const LRESULT answered = Win32Accessible::answer(*this, window, wParam, lParam)) return answered;

  if (isGroup(c) && window == peer.window) {
    switch (message) {
      case WM_CONTEXTMENU:
        if (kind == "TRadioGroup") {
          contextMenu(static_cast<TRadioGroup&>(c), peer, window, lParam);
          return 0;
        }
        return passOn(window, message, wParam, lParam);
      // A group's controls tell the group; the form is the one that listens.
      case WM_COMMAND:
      case WM_DRAWITEM:
      case WM_MEASUREITEM:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
        return SendMessageA(GetAncestor(window, GA_ROOT), message, wParam, lParam);
      case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, face_);
        return 1;
      }
      default:
        return passOn(window, message, wParam, lParam);
    }
  }

  if (kind == "TRadioGroup") {
    auto& group = static_cast<TRadioGroup&>(c);
    switch (message) {
      case WM_SETFOCUS: {
        // A radio button that gets the focus tells its parent it was clicked; only a real
        // click or key selects.
        Guard guard(peer.radioFocusing);
        return passOn(window, message, wParam, lParam);
      }
      case WM_GETDLGCODE:
        return passOn(window, message, wParam, lParam) | DLGC_WANTARROWS;
      case WM_CONTEXTMENU:
        // A right-click on the button (its row), or the Menu key or Shift+F10.
        contextMenu(group, peer, window, lParam);
        return 0;
      case WM_KEYDOWN:
        if (wParam == VK_F2 || wParam == VK_DELETE) {
          group.userKeyDown(static_cast<std::uint16_t>(wParam), shiftState());
          return 0;
        }
        if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT) {
          const int count = static_cast<int>(peer.radios.size());
          const int at = static_cast<int>(
              std::find(peer.radios.begin(), peer.radios.end(), window) - peer.radios.begin());
          const int step = wParam == VK_UP || wParam == VK_LEFT ? count - 1 : 1;
          const int next = (at + step) % count;
          SetFocus(peer.radios[static_cast<size_t>(next)]);
          group.userSelect(next);
          sync(group);
          return 0;
        }
        break;
      default:
        break;
    }
    return passOn(window, message, wParam, lParam);
  }

  if (kind == "TCheckListBox") {
    auto& list = static_cast<TCheckListBox&>(c);
    switch (message) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        const LRESULT result = passOn(window, message, wParam, lParam);
        const LRESULT hit = SendMessageA(window, LB_ITEMFROMPOINT, 0, lParam);
        // A click on an item's tick box toggles it; anywhere else it only selects.
        if (HIWORD(hit) == 0 && static_cast<short>(LOWORD(lParam)) < px(kTickColumn, peer.owner->dpi))
          list.userToggle(LOWORD(hit));
        return result;
      }
      case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
          const auto index = static_cast<int>(SendMessageA(window, LB_GETCURSEL, 0, 0));
          if (index >= 0) list.userToggle(index);
          return 0;
        }
        break;
      case WM_CHAR:
        // The space bar toggles; it does not search the list.
        if (wParam == ' ') return 0;
        break;
      default:
        break;
    }
    return passOn(window, message, wParam, lParam);
  }

  if (kind == "TEdit") {
    auto& edit = static_cast<TEdit&>(c);
    switch (message) {
      case WM_GETDLGCODE: {
        LRESULT code = passOn(window, message, wParam, lParam);
        // Enter and Escape come to the box itself rather than to the window's navigation.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
          code |= DLGC_WANTALLKEYS;
        return code;
      }
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // The handler first; the key then does its editing. Enter and Escape edit nothing.
        edit.userKeyDown(static_cast<std::uint16_t>(wParam), shiftState());
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
        break;
      case WM_CHAR:
        // A single-line box beeps at these.
        if (wParam == '\r' || wParam == '\n' || wParam == 0x1B) return 0;
        break;
      default:
        break;
    }
    return passOn(window, message, wParam, lParam);
  }

  if (kind == "TSpeedButton") {
    auto& button = static_cast<TSpeedButton&>(c);
    auto inside = [window](LPARAM at) {
      RECT r;
      GetClientRect(window, &r);
      POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
      return PtInRect(&r, p) != FALSE;
    };
    // The button tracks the mouse itself, so it never takes the keyboard focus.
    switch (message) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        SetCapture(window);
        peer.pressed = true;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
      case WM_MOUSEMOVE: {
        if (!peer.tracking) {
          TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
          peer.tracking = TrackMouseEvent(&track) != FALSE;
        }
        const bool pressed = GetCapture() == window && inside(lParam);
        if (!peer.hot || pressed != peer.pressed) {
          peer.hot = true;
          peer.pressed = pressed;
          InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
      }
      case WM_MOUSELEAVE:
        peer.tracking = false;
        peer.hot = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
      case WM_LBUTTONUP:
        if (GetCapture() == window) {
          const bool click = inside(lParam);
          ReleaseCapture();
          if (click) button.userClick();
        }
        return 0;
      case WM_CAPTURECHANGED:
        peer.pressed = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
      case BM_CLICK:
        button.userClick();
        return 0;
      default:
        break;
    }
    return passOn(window, message, wParam, lParam);
  }
  return passOn(window, message, wParam, lParam);
}

std::string Win32Backend::shownDateTime(const LocalTime& when) {
  SYSTEMTIME moment{};
  moment.wYear = static_cast<WORD>(when.year);
  moment.wMonth = static_cast<WORD>(when.month);
  moment.wDay = static_cast<WORD>(when.day);
  moment.wHour = static_cast<WORD>(when.hour);
  moment.wMinute = static_cast<WORD>(when.minute);
  moment.wSecond = static_cast<WORD>(when.second);
  char date[80] = {}, time[80] = {};
  if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &moment, nullptr, date, sizeof date) ||
      !GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &moment, nullptr, time, sizeof time))
    return ControlBackend::shownDateTime(when);
  return std::string(date) + " " + time;
}
