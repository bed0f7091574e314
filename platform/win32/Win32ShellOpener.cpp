#include "Win32ShellOpener.h"

#include <windows.h>
#include <shellapi.h>

#include "Win32Text.h"

std::string Win32ShellOpener::reasonFor(std::intptr_t code) {
  // The shell's own answers, which are no system error codes; the rest are.
  switch (code) {
    case 0:
      return "the system is out of memory or resources";
    case SE_ERR_SHARE:
      return "the file is in use by another program";
    case SE_ERR_ASSOCINCOMPLETE:
      return "the program registered for this type of file is registered incompletely";
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
      return "the program registered for this type of file did not answer";
    case SE_ERR_NOASSOC:
      return "no program is registered to open this type of file";
    case SE_ERR_DLLNOTFOUND:
      return "a library the shell needs was not found";
    default:
      break;
  }
  const std::string text = systemText(static_cast<DWORD>(code));
  return text.empty() ? "the shell answered " + std::to_string(code) : text;
}

std::string Win32ShellOpener::open(std::uintptr_t owner, const std::string& operation,
                                   const std::string& file, const std::string& parameters,
                                   const std::string& directory, int showCommand) {
  // Empty parameters and folder go as NULL, as the program's callers pass them.
  const auto result = reinterpret_cast<std::intptr_t>(
      ShellExecuteA(reinterpret_cast<HWND>(owner), operation.empty() ? nullptr : operation.c_str(),
                    file.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                    directory.empty() ? nullptr : directory.c_str(), showCommand));
  // Above 32: the shell started what opens the file.
  return result > 32 ? std::string() : reasonFor(result);
}
