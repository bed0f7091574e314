/*
 * Reads the file version of the iTunes program that App Paths name, as four dot-separated numbers
 * taken from the program's version resource.
 */
#include "Win32InstalledITunes.h"

#include <windows.h>

#include <vector>

#include "Win32DesktopShortcuts.h"

std::string Win32InstalledITunes::versionOfFile(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<char> block(size);
  // The size from the first call sizes the buffer that receives the whole resource block.
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != 0xFEEF04BD)
    return {};
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionLS));
}

std::string Win32InstalledITunes::version() {
  // The program that App Paths name, as the shortcuts find iTunes' icon.
  const std::string program = Win32DesktopShortcuts::iTunesProgram();
  // With no registered program there is no file to read, so the answer is empty.
  return program.empty() ? std::string() : versionOfFile(program);
}
