#pragma once

#include <string>

// A name or path as the program's messages show it: between double quotes.
inline std::string quoted(const std::string& text) { return "\"" + text + "\""; }
