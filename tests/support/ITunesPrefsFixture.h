#pragma once

#include <string>

// An "iTunesPrefs.xml" as iTunes writes it, naming xmlPath (UTF-16) as its library's XML file:
// the base64 of the path in UTF-16LE, split over indented lines.
inline std::string iTunesPrefsNaming(const std::u16string& xmlPath) {
  static const char* const digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  for (char16_t unit : xmlPath) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  std::string base64;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      base64 += k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=';
  }
  std::string lines;
  for (std::size_t i = 0; i < base64.size(); i += 68) lines += "\t\t" + base64.substr(i, 68) + "\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n"
         "\t<key>User Preferences</key>\n\t<dict>\n"
         "\t\t<key>iTunes Library XML Location:1</key>\n\t\t<data>\n" +
         lines + "\t\t</data>\n\t</dict>\n</dict>\n</plist>\n";
}

// The same for a path of 8-bit ASCII text.
inline std::string iTunesPrefsNaming(const std::string& asciiPath) {
  return iTunesPrefsNaming(std::u16string(asciiPath.begin(), asciiPath.end()));
}
