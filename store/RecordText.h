#pragma once

#include <string>
#include <vector>

// The line-based records the program leaves beside the libraries (the switch's journal, the
// record of a kept set): names may hold any character but the four that would break a line or
// a field, which are written as "%25", "%09", "%0A" and "%0D".
namespace RecordText {

std::string escape(const std::string& text);
// False for a "%" that is not one of the four escapes.
bool unescape(const std::string& text, std::string& out);
std::vector<std::string> split(const std::string& text, char separator);

}  // namespace RecordText
