#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <tuple>

class Win32Backend;
class TControl;

// What Microsoft Active Accessibility reads of the controls' windows: the system's standard
// object of each window, with the name, role, state, description and default action that the
// control gives, since the visible label must not change to say more (a slot's "active") and
// the system reads an owner-drawn list without its ticks. Wine lacks the annotation service
// that would do this otherwise, and gives every control the role "client".
namespace Win32Accessible {

// The answer to WM_GETOBJECT sent to a control's window; 0 leaves the message to the window.
LRESULT answer(const Win32Backend& backend, HWND window, WPARAM wParam, LPARAM lParam);

// The same for a window of the system's own classes (a static text, a progress bar, a push
// button), which Wine reads with no role but "client": the role it has (ROLE_SYSTEM_...).
LRESULT answerAs(HWND window, LONG role, WPARAM wParam, LPARAM lParam);
// Makes such a window answer so itself.
void readAs(HWND window, LONG role);

// The IAccessible interface's identifier, defined here: MinGW's import library hands a thunk
// in its place.
extern const IID kIID_IAccessible;

// What was last told of each window, so that only changes are announced.
class Announcer {
public:
  // Tells a screen reader what changed in the control's windows since the last call: a radio
  // button's name or mark, a check box's tick, a row's tick.
  void controlChanged(const Win32Backend& backend, TControl& control);

private:
  // Sends the event when what it is about differs from what was last told (never the first
  // time); answers whether it differed.
  bool tell(HWND window, LONG child, DWORD event, const std::string& now, bool quietly = false);
  std::map<std::tuple<HWND, LONG, DWORD>, std::string> told_;
};

}  // namespace Win32Accessible
