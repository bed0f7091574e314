#pragma once

#include <cctype>
#include <string>

// Readable names for the cases of parameterised tests, which GoogleTest and ctest show.

// Words of a case's description as one test-name part: "read-only target" -> "ReadOnlyTarget".
inline std::string caseName(const std::string& words) {
  std::string name;
  bool upper = true;
  for (char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

// The cases of a table of structs, named by their `what`.
struct WhatName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return caseName(info.param.what);
  }
};

// The two ways of a switch: with the "Overwrite library files" option ticked or not.
struct SaveBackName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param ? "SavingBack" : "WithoutSavingBack";
  }
};
