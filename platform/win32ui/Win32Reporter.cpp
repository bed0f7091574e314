#include "Win32Reporter.h"

#include <windows.h>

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
