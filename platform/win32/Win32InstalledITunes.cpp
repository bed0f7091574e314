#include "Win32InstalledITunes.h"

#include <windows.h>

#include <vector>

namespace {

const char* const kAppPath = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iTunes.exe";

std::string registeredProgram() {
  const struct {
    HKEY root;
    DWORD view;
  } places[] = {{HKEY_CURRENT_USER, 0},
                {HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6464KEY},
                {HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY}};
  for (const auto& place : places) {
    DWORD size = 0;
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | place.view;
    if (RegGetValueA(place.root, kAppPath, nullptr, flags, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0)
      continue;
    std::string path(size, '\0');
    if (RegGetValueA(place.root, kAppPath, nullptr, flags, nullptr, path.data(), &size) !=
        ERROR_SUCCESS)
      continue;
    path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
    // A registration may quote its path.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
      path = path.substr(1, path.size() - 2);
    if (!path.empty()) return path;
  }
  return {};
}

}  // namespace

std::string Win32InstalledITunes::versionOfFile(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<char> block(size);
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
  const std::string program = registeredProgram();
  return program.empty() ? std::string() : versionOfFile(program);
}
