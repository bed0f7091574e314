#pragma once

#include <optional>
#include <string>

// A registry file of a Wine prefix (system.reg, user.reg), in Wine's own text format, read
// only: "[Key\\Path] <time>" lines, each followed by its values, text escaped with
// backslashes and characters outside ASCII written as "\x" and their hexadecimal code.
namespace WineRegistryFile {

// The default value ("@") of the key, a path below the file's root with "\" between its names
// (compared without regard to case, as Windows does), when it is text: REG_SZ or REG_EXPAND_SZ,
// in UTF-8. None when the file, the key or such a value is missing.
std::optional<std::string> defaultText(const std::string& file, const std::string& key);

// Wine's escaped text, from just after its opening quote: the text up to the closing quote,
// unescaped, in UTF-8; none when there is no closing quote.
std::optional<std::string> unescape(const std::string& escaped, std::size_t* end = nullptr);

}  // namespace WineRegistryFile
