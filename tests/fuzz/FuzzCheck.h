#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A property of a fuzz harness: when it does not hold, say which and stop, so that the fuzzer
// keeps the input as a finding.
inline void require(bool holds, const std::string& property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property.c_str());
  std::abort();
}
