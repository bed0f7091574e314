#pragma once

#include <windows.h>
// windows.h makes these key codes macros; the controls declare constants of the same names and
// values, which the macros would break.
#undef VK_RETURN
#undef VK_ESCAPE
#undef VK_SPACE
#undef VK_DELETE
#undef VK_APPS
#undef VK_F2
#undef VK_F10

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Win32Accessible.h"
#include "Win32Colours.h"
#include "controls/ControlBackend.h"

class TForm;
class TControl;
class TRadioGroup;
class TCheckListBox;
struct LayoutFont;

// Draws the toolkit-neutral controls with real Win32 controls. Every control is a child window
// at the layout's position scaled to its window's DPI (the layout's pixels at 96 dpi, scaled by
// scaleToDpi, fonts at their point sizes); a window moved to a screen of another density is laid
// out again. State flows from the controls to the windows at once, and the user's input, arriving
// as notifications, flows back through the controls' user* methods.
class Win32Backend : public ControlBackend {
public:
  explicit Win32Backend(HINSTANCE instance = GetModuleHandleA(nullptr));
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  void formCreated(TForm& form) override;
  void controlChanged(TControl& control) override;
  void showForm(TForm& form) override;
  void hideForm(TForm& form) override;
  void bringToFront(TForm& form) override;
  TRect outerRect(const TForm& form) override;
  void moveForm(TForm& form, int left, int top) override;
  std::uintptr_t nativeHandle(const TForm& form) override;
  void showModal(TForm& form) override;
  int popupMenu(TForm& form, int x, int y, const std::vector<TMenuItem>& items) override;
  void post(std::function<void()> task) override;
  // The system's folder dialog (IFileOpenDialog picking folders), modal over the form.
  std::string chooseFolder(TForm& form, const std::string& title,
                           const std::string& startFolder) override;
  // As the user's locale writes a short date and a time (GetDateFormat, GetTimeFormat).
  std::string shownDateTime(const LocalTime& when) override;
  void runMessageLoop() override;
  void quit() override;

  // The window of a control (a radio group's group box), null for one without a window.
  HWND windowOf(const TControl& control) const;
  // The radio button of one item of a radio group.
  HWND radioButton(const TRadioGroup& group, int index) const;
  // The control a window belongs to (a radio button belongs to its group).
  TControl* controlOf(HWND window) const;
  // Hands one message to a form's keyboard navigation (Tab, arrows) or to its window, as the
  // message loop does.
  void dispatch(MSG& message);
  // Tells the form which of its controls now has the keyboard focus.
  void noteFocus();
  // The density the form's window is laid out for, in dots per inch.
  unsigned dpiOf(const TForm& form) const;

  // How a face is installed: not at all, as a bitmap font of fixed sizes, or scalable.
  enum class FaceKind { missing, raster, scalable };
  // The face a layout font is drawn with: its own face where installed, else the first installed
  // fallback. Off 96 dpi a bitmap face, drawn for 96 dpi, is passed over for a scalable one.
  static std::string chooseFace(const LayoutFont& font, unsigned dpi,
                                const std::function<FaceKind(const std::string&)>& installed);

  // The window class of every form: a later start finds the running copy's main window by it.
  static constexpr const char* kFormClass = "MolvaneForm";

  // The window background: the skin's button face.
  static constexpr COLORREF kFace = RGB(237, 233, 227);

private:
  struct Peer;
  struct FormPeer;

  static LRESULT CALLBACK formProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK childProc(HWND, UINT, WPARAM, LPARAM);
  // Sends a child window's messages through childMessage first.
  void subclassWindow(HWND window);
  // Hands a message to the child window's own procedure.
  LRESULT passOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  LRESULT formMessage(FormPeer& form, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT childMessage(Peer& peer, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void command(HWND child, UINT code);
  void drawItem(const DRAWITEMSTRUCT& item);
  void drawListItem(Peer& peer, const DRAWITEMSTRUCT& item);
  void drawSpeedButton(Peer& peer, const DRAWITEMSTRUCT& item);
  void drawLampInScheme(Peer& peer, const DRAWITEMSTRUCT& item);
  LRESULT controlColour(HDC dc, HWND child);

  struct Picture;

  void build(FormPeer& form, TControl& control, HWND parent);
  // Shows the hint beside a control while the pointer rests on it.
  void addTooltip(FormPeer& form, HWND tool, const std::string& hint);
  // Gives a tool the tooltip text, adding it, changing it, or, with none, taking it away.
  void setTooltip(FormPeer& form, HWND tool, const std::string& text);
  void sync(TControl& control);
  // Mirrors a list's items, ticks and selection in its list box.
  void syncList(Peer& peer, const TCheckListBox& list);
  void place(Peer& peer);
  void layOut(FormPeer& form);
  void setIcons(FormPeer& form);
  // The window's own outer size at a density, with the system's frame for its styles there.
  SIZE frameSize(const FormPeer& form, unsigned dpi) const;
  void focusControl(TControl& control);
  // A context menu asked of a radio group's window at a point of the screen, or by the
  // keyboard (-1, -1).
  void contextMenu(TRadioGroup& group, Peer& peer, HWND window, LPARAM at);
  HFONT fontFor(const TForm& form, const std::string& name, unsigned dpi);
  HFONT resolveFont(const LayoutFont& font, unsigned dpi);
  const Picture* pictureFor(const std::string& name, unsigned dpi);
  HICON iconOfSize(int size);
  Peer* peerOf(HWND window) const;
  FormPeer* formPeerOf(const TForm& form) const;

  // Takes the colours for the user's setting now; answers whether they changed.
  bool followColours();

  HINSTANCE instance_;
  Win32Colours colours_;
  HBRUSH face_;
  std::map<const TForm*, std::unique_ptr<FormPeer>> forms_;
  std::map<const TControl*, std::unique_ptr<Peer>> peers_;
  std::map<HWND, Peer*> byWindow_;
  std::map<HWND, WNDPROC> ownProcs_;  // the subclassed windows' own procedures
  std::map<std::string, HFONT> fonts_;
  std::map<std::string, std::unique_ptr<Picture>> pictures_;  // by resource name
  std::map<int, HICON> icons_;                                // by size in pixels
  Win32Accessible::Announcer announcer_;
  // Runs the tasks posted so far.
  void runPosted();

  HWND focused_ = nullptr;
  std::deque<std::function<void()>> posted_;
  int nextId_ = 100;
  bool syncing_ = false;
};
