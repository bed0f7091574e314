// The start-up baseline of Molvane.exe: its main window written straight in Win32, as a plain
// Windows program would make it, with none of our control layer, store or operations. It does
// what the window needs before it can be shown, the way Molvane.exe's window needs it: the same
// system DLLs (it links the same resources and manifest), the settings read from the same key,
// the music folder found from "Volatile Environment" and the Music known folder, the library
// slots and the active library's files listed from their folders, the same classes of child
// windows in the same order and places, the same fonts chosen among the installed faces, the
// same pictures decoded and the same owner drawing. scripts/bench starts it under Wine in turn
// with Molvane.exe and compares the two windows' pixels.
//   molvane_bench_plain_win32.exe
#include <windows.h>
#include <commctrl.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "EmbeddedResources.h"
#include "layout/Layout.h"
#include "win32ui/WindowDpi.h"

namespace {

// The class registered in WinMain for the main window.
const char* const kClass = "PlainMolvaneWindow";
// The face colour: the background brush and the background of labels, buttons and groups.
const COLORREF kFace = RGB(237, 233, 227);
// The default text colour, used unless the control's layout font carries a colour of its own.
const COLORREF kText = RGB(0x1E, 0x1D, 0x26);
// Files with these names are listed ticked and greyed, as locked.
const char* const kDatabase[] = {"iTunes Library.itl", "iTunes Music Library.xml",
                                 "iTunes Library Extras.itdb", "iTunes Library Genius.itdb"};

// A decoded picture with its pixel size and the colour drawn as transparent, taken from its
// bottom-left pixel.
struct Bitmap {
  HBITMAP bitmap = nullptr;
  SIZE size{0, 0};
  COLORREF transparent = 0;
};

struct Item {
  std::string text;
  bool locked = false;  // a database file: ticked, greyed
};

// Created in WinMain before any window exists, so the first erase already has it.
HBRUSH face;
// 96 until the main window exists and its own dpi is read; fonts, pictures and every position read
// it, so they are made only after that.
unsigned dpi = 96;
std::map<HWND, COLORREF> textColours;
std::map<HWND, Bitmap*> pictures;  // of the owner-drawn picture and picture buttons
// Filled before the list box is made and added to it in the same order, so an item's ID indexes
// its entry here.
std::vector<Item> files;
// The image control: drawn from its top-left corner, not centred like the picture buttons.
HWND indicatorWindow = nullptr;
std::map<HWND, WNDPROC> groupProcs;  // the group boxes' own procedures

// The buffer keeps one byte spare and starts zeroed, so the result is terminated even if the
// stored string is not. A missing value, one too long for the buffer, or one that is not REG_SZ
// gives an empty string.
std::string readString(HKEY key, const char* name) {
  char data[1024] = {};
  DWORD size = sizeof data - 1, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return data;
}

// A missing value gives 0; the stored type is not checked.
DWORD readDword(HKEY key, const char* name) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    return 0;
  return value;
}

bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The music folder: My Music in the user's documents where iTunes' folder is, else the Music
// known folder.
std::string musicFolder() {
  std::string documents;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Volatile Environment", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    // For example "C:" + "\Users\me" + "\My Documents\My Music". If the key cannot be opened this
    // stays empty.
    documents = readString(key, "HOMEDRIVE") + readString(key, "HOMEPATH") + "\\My Documents\\My Music";
    RegCloseKey(key);
  }
  std::string known;
  PWSTR wide = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Music, 0, nullptr, &wide)) && wide) {
    char path[MAX_PATH * 3] = {};
    // Up to three UTF-8 bytes per UTF-16 unit, hence the buffer's size.
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, sizeof path, nullptr, nullptr);
    known = path;
  }
  // Freed whether or not the lookup succeeded; CoTaskMemFree accepts null.
  CoTaskMemFree(wide);
  // The documents path wins when it has an iTunes subfolder or when the known folder could not be
  // found; otherwise the Music known folder is used.
  return isFolder(documents + "\\iTunes") || known.empty() ? documents : known;
}

// A folder's entries, files or folders, in the order the system lists them, without those
// whose names begin with ".".
std::vector<std::string> entries(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  // A folder that is missing or cannot be read gives an empty list.
  HANDLE find = FindFirstFileA((folder + "\\*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    // Skipping names that begin with a dot also drops "." and "..".
    if (data.cFileName[0] != '.' && ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders)
      names.emplace_back(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

Bitmap* loadBitmap(const std::string& name) {
  // The picture variant for the current dpi, so this must run after dpi is set.
  const std::string_view bytes = embeddedResource(pictureForDpi(name, static_cast<int>(dpi)).name);
  auto* b = new Bitmap;
  BITMAPFILEHEADER file;
  std::memcpy(&file, bytes.data(), sizeof file);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes.data() + sizeof file);
  // A negative height marks a top-down bitmap, so only its size is kept.
  b->size = {info->bmiHeader.biWidth, std::abs(info->bmiHeader.biHeight)};
  HDC screen = GetDC(nullptr);
  // Converts the embedded device-independent bitmap into one compatible with the screen.
  b->bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bytes.data() + file.bfOffBits, info,
                             DIB_RGB_COLORS);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, b->bitmap);
  // Row cy-1 of the selected bitmap is its bottom row, so the bottom-left pixel gives the
  // transparent colour.
  b->transparent = GetPixel(memory, 0, b->size.cy - 1);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return b;
}

// The program's icon at a size: the image of MAINICON.ico (or of its 150 % companion) of that
// size, else the smallest larger one, else the largest; those with more colours first.
HICON icon(int size) {
  const BYTE* best = nullptr;
  DWORD bestLength = 0;
  int bestWidth = 0, bestBits = 0;
  // Any image at least as wide as asked beats every smaller one, and among smaller ones the widest
  // wins. For size 32: width 32 ranks 0, 48 ranks 16, 24 ranks 1008, 16 ranks 1016.
  auto rank = [size](int width) { return width >= size ? width - size : 1000 + size - width; };
  for (const char* name : {"MAINICON.ico", "MAINICON-150.ico"}) {
    const std::string_view ico = embeddedResource(name);
    const auto* bytes = reinterpret_cast<const BYTE*>(ico.data());
    // The image count is the little-endian word at byte 4; directory entries of 16 bytes follow
    // from byte 6.
    const int count = bytes[4] | bytes[5] << 8;
    for (int i = 0; i < count; ++i) {
      const BYTE* entry = bytes + 6 + 16 * i;
      // A width byte of 0 stands for 256 pixels.
      const int width = entry[0] ? entry[0] : 256;
      const int bits = entry[6] | entry[7] << 8;
      DWORD length, offset;
      std::memcpy(&length, entry + 8, 4);
      std::memcpy(&offset, entry + 12, 4);
      // On equal rank the image with more bits per pixel wins. Strict comparisons keep the first
      // seen on a full tie, so the first file is preferred to the second.
      if (!best || rank(width) < rank(bestWidth) || (rank(width) == rank(bestWidth) && bits > bestBits)) {
        best = bytes + offset;
        bestLength = length;
        bestWidth = width;
        bestBits = bits;
      }
    }
  }
  return CreateIconFromResourceEx(const_cast<BYTE*>(best), bestLength, TRUE, 0x00030000, size, size,
                                  LR_DEFAULTCOLOR);
}

// Marks 1 for a raster face and 2 for any other. Enumeration goes on only after a raster face, so
// a later scalable one can still set 2, and it stops at the first scalable one.
int CALLBACK faceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD type, LPARAM result) {
  *reinterpret_cast<int*>(result) = (type & RASTER_FONTTYPE) ? 1 : 2;
  return (type & RASTER_FONTTYPE) ? 1 : 0;
}

// The layout's face where installed (a bitmap face at 96 dpi only), else its first installed
// fallback.
HFONT font(const LayoutFont& f) {
  auto usable = [](const std::string& name) {
    LOGFONTA wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(wanted.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    int kind = 0;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &wanted, faceFound, reinterpret_cast<LPARAM>(&kind), 0);
    ReleaseDC(nullptr, screen);
    // A scalable face is always usable; a raster face only at 96 dpi, since it would not scale.
    return kind == 2 || (kind == 1 && dpi == 96);
  };
  std::string chosen = f.face;
  // If neither the face nor any fallback is usable, the layout's own face is still asked for.
  if (!usable(chosen))
    for (const std::string& fallback : f.fallbacks)
      if (usable(fallback)) {
        chosen = fallback;
        break;
      }
  // A negative height asks for that character height rather than cell height, scaled to the
  // current dpi.
  return CreateFontA(-f.heightAt(static_cast<int>(dpi)), 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, FALSE,
                     FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, chosen.c_str());
}

void drawListItem(const DRAWITEMSTRUCT& item) {
  // ID -1 is sent for an empty list that has focus; IDs past the end of files are ignored too.
  if (item.itemID == static_cast<UINT>(-1) || item.itemID >= files.size()) return;
  const Item& entry = files[item.itemID];
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  // An 11 by 11 design-pixel check box at (2, 1) in the row, scaled to the dpi; the text starts 17
  // design pixels in.
  RECT box{r.left + px(2, dpi), r.top + px(1, dpi), r.left + px(13, dpi), r.top + px(12, dpi)};
  DrawFrameControl(dc, &box, DFC_BUTTON,
                   DFCS_BUTTONCHECK | DFCS_FLAT | (entry.locked ? DFCS_CHECKED | DFCS_INACTIVE : 0));
  RECT text = r;
  text.left += px(15, dpi) + px(2, dpi);
  SetTextColor(dc, entry.locked ? GetSysColor(COLOR_GRAYTEXT) : kText);
  SetBkMode(dc, TRANSPARENT);
  // The list box's own font is selected for the text and restored afterwards.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(item.hwndItem, WM_GETFONT, 0, 0)));
  DrawTextA(dc, entry.text.c_str(), static_cast<int>(entry.text.size()), &text,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
}

void drawPicture(const DRAWITEMSTRUCT& item, bool centredGlyph) {
  const Bitmap* b = pictures[item.hwndItem];
  const RECT r = item.rcItem;
  FillRect(item.hDC, &r, face);
  HDC memory = CreateCompatibleDC(item.hDC);
  HGDIOBJ old = SelectObject(memory, b->bitmap);
  if (centredGlyph) {
    // The glyph is centred in the button, its transparent colour left out so the face shows
    // through.
    const int x = ((r.right - r.left) - b->size.cx) / 2, y = ((r.bottom - r.top) - b->size.cy) / 2;
    TransparentBlt(item.hDC, r.left + x, r.top + y, b->size.cx, b->size.cy, memory, 0, 0, b->size.cx,
                   b->size.cy, b->transparent);
  } else {
    // The image is copied unscaled from its top-left corner, clipped to the smaller of the control
    // and the bitmap.
    BitBlt(item.hDC, 0, 0, std::min<LONG>(r.right, b->size.cx), std::min<LONG>(r.bottom, b->size.cy),
           memory, 0, 0, SRCCOPY);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
}

LRESULT colours(HDC dc, HWND child) {
  auto it = textColours.find(child);
  SetTextColor(dc, it == textColours.end() ? kText : it->second);
  SetBkColor(dc, kFace);
  // The returned brush paints the control's background in the face colour.
  return reinterpret_cast<LRESULT>(face);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, face);
      // Returning 1 tells the system the background is erased.
      return 1;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlType == ODT_LISTBOX)
        drawListItem(item);
      else if (pictures.count(item.hwndItem))
        drawPicture(item, item.hwndItem != indicatorWindow);
      return TRUE;
    }
    case WM_MEASUREITEM:
      // Every owner-drawn item gets the same height, 13 design pixels at the current dpi.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(px(13, dpi));
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return colours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CLOSE:
      // Posting quit ends the message loop in WinMain, which then returns.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// A group box passes its controls' drawing questions to the window, and paints its face. It is
// subclassed as Molvane.exe subclasses its controls, keeping its own procedure beside it.
LRESULT CALLBACK groupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_COMMAND:
      // Child controls send these to their parent, the group box; the root window is where
      // windowProc answers them.
      return SendMessageA(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, face);
      return 1;
    }
    default:
      // Everything else goes to the group box's own procedure, saved when it was subclassed.
      return CallWindowProcA(groupProcs[window], window, message, wParam, lParam);
  }
}

// Both edges are scaled, not the width, so controls sharing an edge in design units share it in
// pixels too.
RECT scaled(int left, int top, int width, int height) {
  return {px(left, dpi), px(top, dpi), px(left + width, dpi), px(top + height, dpi)};
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // What the window shows: the active library, the options, the slots and the active library's
  // files.
  std::string active;
  // Both options, like the library name, stay off or empty when the settings key is absent.
  DWORD overwrite = 0, copyContent = 0;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zarnet\\Molvane", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    active = readString(key, "Library Name");
    overwrite = readDword(key, "Overwrite Library");
    copyContent = readDword(key, "Copy Content");
    RegCloseKey(key);
  }
  const std::string root = musicFolder() + "\\Molvane";
  std::vector<std::string> libraries = entries(root, true);
  // Only the first five libraries, in the order the system lists them, get slots.
  if (libraries.size() > 5) libraries.resize(5);
  int activeSlot = 0;
  // If the saved name matches no library, slot 0 is shown as active.
  for (size_t i = 0; i < libraries.size(); ++i)
    if (libraries[i] == active) activeSlot = static_cast<int>(i);
  if (!libraries.empty())
    for (const std::string& name : entries(root + "\\" + libraries[static_cast<size_t>(activeSlot)], false))
      if (name.find('.') != std::string::npos)
        files.push_back({name, std::find(std::begin(kDatabase), std::end(kDatabase), name) != std::end(kDatabase)});

  // Registers the standard and tab control classes before any window is made.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  face = CreateSolidBrush(kFace);
  WNDCLASSEXA cls{};
  cls.cbSize = sizeof cls;
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = windowProc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
  cls.lpszClassName = kClass;
  RegisterClassExA(&cls);

  const Layout& layout = windowLayout("Main");
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
  // Made at zero size: its size depends on its dpi, which can be read only from the window itself.
  HWND window = CreateWindowExA(WS_EX_CONTROLPARENT, kClass, layout.prop("caption").c_str(), style,
                                CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, nullptr);
  dpi = windowDpi(window);
  const PixelSize client = designClientSize(layout, static_cast<int>(dpi));
  RECT frame{0, 0, client.width, client.height};
  adjustForDpi(frame, style, WS_EX_CONTROLPARENT, dpi);
  // The difference between the adjusted frame and the client size is the width and height of the
  // borders and caption, passed to outerSizeFor.
  const PixelSize outer = outerSizeFor(
      layout, static_cast<int>(dpi),
      {frame.right - frame.left - client.width, frame.bottom - frame.top - client.height});
  SetWindowPos(window, nullptr, 0, 0, outer.width, outer.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Both icons are sized from the system metrics at the window's dpi.
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon(metricAt(SM_CXICON, dpi))));
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon(metricAt(SM_CXSMICON, dpi))));

  std::map<std::string, HFONT> fonts;
  // Each layout font is created once and looked up by name for every control.
  for (const LayoutFont& f : layout.fonts) fonts[f.name] = font(f);
  std::map<std::string, Bitmap*> bitmaps;

  // The controls in tab order, those that take no focus last; a group's controls once the group
  // is there.
  std::vector<const LayoutControl*> order;
  for (const LayoutControl& c : layout.controls) order.push_back(&c);
  // Controls without a tab order rank as 1000, so they go last; the stable sort keeps layout order
  // among equals. Tab orders 2, -1, 0 come out as 0, 2, -1.
  std::stable_sort(order.begin(), order.end(), [](const LayoutControl* a, const LayoutControl* b) {
    return (a->tabOrder >= 0 ? a->tabOrder : 1000) < (b->tabOrder >= 0 ? b->tabOrder : 1000);
  });
  std::map<std::string, HWND> windows{{layout.formName, window}};
  std::map<std::string, const LayoutControl*> byName;
  HWND tooltips = nullptr, list = nullptr, firstStop = nullptr;
  std::vector<HWND> radios;
  std::vector<const LayoutControl*> pending = order;
  while (!pending.empty()) {
    std::vector<const LayoutControl*> later;
    for (const LayoutControl* c : pending) {
      // A control whose parent window is not made yet waits for the next pass.
      if (!windows.count(c->parent)) {
        later.push_back(c);
        continue;
      }
      byName[c->name] = c;
      HWND parent = windows[c->parent];
      const std::string& kind = c->kind;
      DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
      DWORD exStyle = 0;
      // Any kind not handled below becomes a static with its text.
      const char* childClass = "STATIC";
      std::string text = c->text;
      if (kind == "TLabel") {
        childStyle |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
      } else if (kind == "TButton") {
        childClass = "BUTTON";
        childStyle |= BS_PUSHBUTTON | WS_TABSTOP;
      } else if (kind == "TSpeedButton") {
        childClass = "BUTTON";
        childStyle |= BS_OWNERDRAW;
        // A picture button shows no caption; its text is the hint, used for its tooltip.
        text = c->prop("hint");
      } else if (kind == "TImage") {
        childStyle |= SS_OWNERDRAW;
      } else if (kind == "TCheckListBox") {
        childClass = "LISTBOX";
        childStyle |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL |
                      WS_TABSTOP;
        exStyle |= WS_EX_CLIENTEDGE;
      } else if (kind == "TRadioGroup" || kind == "TGroupBox") {
        childClass = "BUTTON";
        childStyle |= BS_GROUPBOX;
        exStyle |= WS_EX_CONTROLPARENT;
        // A radio group's caption is left empty; its rows are made below.
        text = kind == "TGroupBox" ? c->text : std::string();
      } else if (kind == "TCheckBox") {
        childClass = "BUTTON";
        childStyle |= BS_CHECKBOX | WS_TABSTOP;
      }
      HWND w = CreateWindowExA(exStyle, childClass, text.c_str(), childStyle, 0, 0, 0, 0, parent,
                               nullptr, instance, nullptr);
      // A control without a font of its own uses the form's.
      HFONT f = fonts[c->font.empty() ? layout.font : c->font];
      SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
      const LayoutFont* lf = layout.findFont(c->font.empty() ? layout.font : c->font);
      // A red value below zero means the font has no colour of its own.
      if (lf && lf->red >= 0) textColours[w] = RGB(lf->red, lf->green, lf->blue);
      windows[c->name] = w;

      // In place: in the parent's client area, scaled; a label as wide and tall as its text.
      const LayoutControl* group = byName.count(c->parent) ? byName[c->parent] : nullptr;
      // Placed as if on the form, then moved back by the group's scaled origin, so its edges round
      // as a form-level control's would.
      RECT r = scaled(c->left + (group ? group->left : 0), c->top + (group ? group->top : 0), c->width, c->height);
      if (group) OffsetRect(&r, -px(group->left, dpi), -px(group->top, dpi));
      // The image keeps its height but its top moves to the active slot's row: slot 2 puts it at
      // 48 + 48 = 96 design pixels.
      if (kind == "TImage") OffsetRect(&r, 0, px(48 + 24 * activeSlot, dpi) - r.top);
      if (kind == "TLabel") {
        HDC dc = GetDC(w);
        HGDIOBJ old = SelectObject(dc, f);
        SIZE extent{0, 0};
        GetTextExtentPoint32A(dc, c->text.c_str(), static_cast<int>(c->text.size()), &extent);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(w, dc);
        // A label grows to its text's width plus one pixel and to the font's height, but never
        // shrinks below its layout size.
        r.right = r.left + std::max<LONG>(r.right - r.left, extent.cx + 1);
        r.bottom = r.top + std::max<LONG>(r.bottom - r.top, metrics.tmHeight);
      }
      SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);

      if (kind == "TSpeedButton" || kind == "TImage") {
        const std::string picture = c->prop(kind == "TImage" ? "picture" : "glyph");
        // Each picture is decoded once and shared by every control that shows it.
        if (!bitmaps.count(picture)) bitmaps[picture] = loadBitmap(picture);
        pictures[w] = bitmaps[picture];
        if (kind == "TImage") indicatorWindow = w;
      }
      if (kind == "TSpeedButton") {
        // One tooltip window, made for the first picture button, serves them all.
        if (!tooltips)
          tooltips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window,
                                     nullptr, instance, nullptr);
        TOOLINFOA info{};
        info.cbSize = sizeof info;
        // The tool is named by the button's handle; the tooltip watches the button's mouse
        // messages itself.
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = window;
        info.uId = reinterpret_cast<UINT_PTR>(w);
        info.lpszText = text.data();
        SendMessageA(tooltips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
      } else if (kind == "TCheckListBox") {
        list = w;
        // The layout's item height, 13 when unset, scaled to the dpi.
        SendMessageA(w, LB_SETITEMHEIGHT, 0, px(std::stoi(c->prop("itemheight", "13")), dpi));
      } else if (kind == "TCheckBox") {
        // CheckBox1 shows the overwrite option and any other check box the copy option; only the
        // low byte counts.
        const bool on = c->name == "CheckBox1" ? overwrite & 0xFF : copyContent & 0xFF;
        SendMessageA(w, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
      } else if (kind == "TRadioGroup" || kind == "TGroupBox") {
        // The previous procedure is stored so groupProc can pass on what it does not handle.
        groupProcs[w] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(groupProc)));
      }
      if (kind == "TRadioGroup") {
        // The rows share the group's height below its caption line evenly, the spare pixels
        // split above and below; the slots show the libraries, the active one dotted.
        const int count = static_cast<int>(c->items.size());
        const int textHeight = (lf ? lf->height : 11) + 2;
        const int usable = c->height - textHeight - 5;
        const int row = usable / count;
        // Example: height 105 with an 11-point font gives textHeight 13 and usable 87; five rows
        // of 17 leave 2 spare, so the first row starts at 15 and the rows at 15, 32, 49, 66 and
        // 83.
        const int first = textHeight + 1 + (usable % count) / 2;
        for (int i = 0; i < count; ++i) {
          const std::string& name =
              static_cast<size_t>(i) < libraries.size() ? libraries[static_cast<size_t>(i)] : c->items[static_cast<size_t>(i)];
          // The first radio starts a group so arrow keys move within the rows; only the active one
          // is a tab stop.
          DWORD radioStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_RADIOBUTTON | (i == 0 ? WS_GROUP : 0) |
                             (i == activeSlot ? WS_TABSTOP : 0);
          HWND radio = CreateWindowExA(0, "BUTTON", name.c_str(), radioStyle, 0, 0, 0, 0, w, nullptr, instance, nullptr);
          SendMessageA(radio, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
          const RECT rr = scaled(c->left + 8, c->top + first + row * i, c->width - 10, row);
          // Scaled as form coordinates, then made relative to the group's scaled origin, as with
          // the other grouped controls.
          SetWindowPos(radio, nullptr, rr.left - px(c->left, dpi), rr.top - px(c->top, dpi), rr.right - rr.left,
                       rr.bottom - rr.top, SWP_NOZORDER | SWP_NOACTIVATE);
          SendMessageA(radio, BM_SETCHECK, i == activeSlot ? BST_CHECKED : BST_UNCHECKED, 0);
          radios.push_back(radio);
        }
      }
      // The form's direct child with tab order 0 gets focus once the window is shown.
      if (c->parent == layout.formName && c->tabOrder == 0) firstStop = w;
    }
    if (later.size() == pending.size()) break;
    pending.swap(later);
  }

  // Redraw is off while the items go in; storage for all of them is reserved first.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_INITSTORAGE, files.size(), 0);
  for (const Item& item : files) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);

  // In the middle of the desktop.
  RECT r;
  GetWindowRect(window, &r);
  // Centred on the virtual screen, which spans every monitor.
  SetWindowPos(window, nullptr,
               GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - (r.right - r.left)) / 2,
               GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - (r.bottom - r.top)) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  BringWindowToTop(window);
  if (firstStop) SetFocus(firstStop);

  MSG message;
  // GetMessage returns 0 on quit and -1 on error, so either ends the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // Gives Tab and arrow-key navigation between controls; such messages are not dispatched again.
    if (IsDialogMessageA(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
