/*
 * Compares two dotted iTunes version strings: numbersOf turns each into its list of numbers with
 * trailing zeros dropped, and isNewerITunes walks both lists from the left, reading a missing
 * number as 0.
 */
#include "ITunesVersion.h"

#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint64_t> numbersOf(const std::string& version) {
  std::vector<std::uint64_t> numbers;
  std::size_t at = 0;
  for (;;) {
    std::uint64_t number = 0;
    // Capped rather than wrapped: a number too long to hold still counts as a large one.
    for (; at < version.size() && version[at] >= '0' && version[at] <= '9'; ++at)
      number = number > 999999999999ULL ? number : number * 10 + (version[at] - '0');
    numbers.push_back(number);
    // Anything after a part's digits is skipped up to the next dot, so "12a.3" gives 12 and 3.
    at = version.find('.', at);
    if (at == std::string::npos) break;
    ++at;
  }
  while (!numbers.empty() && numbers.back() == 0) numbers.pop_back();
  return numbers;
}

}  // namespace

bool isNewerITunes(const std::string& a, const std::string& b) {
  const std::vector<std::uint64_t> x = numbersOf(a), y = numbersOf(b);
  for (std::size_t i = 0; i < x.size() || i < y.size(); ++i) {
    const std::uint64_t p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p > q;
  }
  return false;
}
