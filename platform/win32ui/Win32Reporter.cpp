#include "Win32Reporter.h"

#include <windows.h>

namespace {

// The box being made by showInformationOffering, and the caption of its first button.
thread_local HHOOK buttonsHook = nullptr;
thread_local const char* offeredAction = nullptr;

// Renames the buttons of the message box as it is first activated, before it is drawn.
LRESULT CALLBACK renameButtons(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && offeredAction) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char kind[16] = {};
    GetClassNameA(box, kind, sizeof kind);
    if (std::string(kind) == "#32770") {
      SetDlgItemTextA(box, IDOK, offeredAction);
      SetDlgItemTextA(box, IDCANCEL, "OK");
      offeredAction = nullptr;
    }
  }
  return CallNextHookEx(buttonsHook, code, wParam, lParam);
}

}  // namespace

int Win32Reporter::show(const std::string& text, unsigned style) {
  HWND owner = GetActiveWindow();
  // Without a window of ours in front (during start-up) the box still holds off the program's
  // other windows until it is answered.
  if (!owner) style |= MB_TASKMODAL;
  return MessageBoxA(owner, text.c_str(), title_.c_str(), style);
}

void Win32Reporter::showFailure(const std::string& text) { show(text, MB_OK | MB_ICONSTOP); }

void Win32Reporter::showInformation(const std::string& text) {
  show(text, MB_OK | MB_ICONINFORMATION);
}

bool Win32Reporter::askYesNo(const std::string& text) {
  return show(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool Win32Reporter::askYesNoDefaultYes(const std::string& text) {
  return show(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) == IDYES;
}

bool Win32Reporter::showInformationOffering(const std::string& text, const std::string& action) {
  offeredAction = action.c_str();
  buttonsHook = SetWindowsHookExA(WH_CBT, renameButtons, nullptr, GetCurrentThreadId());
  const int chosen = show(text, MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2);
  if (buttonsHook) UnhookWindowsHookEx(buttonsHook);
  buttonsHook = nullptr;
  offeredAction = nullptr;
  return chosen == IDOK;
}
