#pragma once

#include <windows.h>

#include <string>

// The system's own words for an error code, without the line end and full stop it ends with;
// empty when it has none.
inline std::string systemText(DWORD code) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  std::string text = length && buffer ? std::string(buffer, length) : std::string();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.'))
    text.pop_back();
  return text;
}

// Text the system gives in UTF-16 in the program's 8-bit form, the system code page. A
// character the code page lacks becomes "?", and *lossless (when given) says whether any did.
inline std::string ansiFromWide(const wchar_t* wide, int length, bool* lossless = nullptr) {
  if (lossless) *lossless = true;
  if (length == 0) return {};
  const int size =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    if (lossless) *lossless = false;
    return {};
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  BOOL usedDefault = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, text.data(), size, "?",
                      &usedDefault);
  if (lossless && usedDefault) *lossless = false;
  return text;
}

// The program's 8-bit text (the system code page) in UTF-16, for the calls that take only that.
inline std::wstring wideFromAnsi(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}
