#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "controls/ByteCounts.h"

namespace {

constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB, TiB = 1024 * GiB;

struct SizeCase {
  const char* what;
  std::uint64_t bytes;
  const char* text;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.what; }

// Each unit's first size and the last sizes before the next, where rounding reaches 1024.0.
const SizeCase kSizes[] = {
    {"nothing", 0, "0 bytes"},
    {"one byte", 1, "1 byte"},
    {"the most bytes", 1023, "1023 bytes"},
    {"one kilobyte", KiB, "1.0 KB"},
    {"a kilobyte and a half", KiB + 512, "1.5 KB"},
    {"kilobytes below rounding up", MiB - 52, "1023.9 KB"},
    {"kilobytes rounded up", MiB - 1, "1024.0 KB"},
    {"one megabyte", MiB, "1.0 MB"},
    {"megabytes rounded up", GiB - 1, "1024.0 MB"},
    {"one gigabyte", GiB, "1.0 GB"},
    {"gigabytes rounded down", 3 * GiB + 100 * MiB, "3.1 GB"},
    {"gigabytes rounded up", TiB - 1, "1024.0 GB"},
    {"one terabyte", TiB, "1.0 TB"},
    {"terabytes", 4000 * GiB, "3.9 TB"},
    {"a thousand and twenty four terabytes", 1024 * TiB, "1024.0 TB"},
    {"terabytes past any larger unit", 5000 * TiB, "5000.0 TB"},
    {"the largest count", std::numeric_limits<std::uint64_t>::max(), "16777216.0 TB"},
};

struct ReadableSize : ::testing::TestWithParam<SizeCase> {};

TEST_P(ReadableSize, ShowsTheSizeInItsLargestUnitWithOneDecimal) {
  EXPECT_EQ(readableSize(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(ByteCounts, ReadableSize, ::testing::ValuesIn(kSizes), WhatName{});

TEST(ByteCounts, ShowTheDonePartOfTheWholeNeverPastIt) {
  struct {
    std::uint64_t done, total;
    const char* text;
  } cases[] = {
      {0, 24 * KiB, "0 bytes of 24.0 KB"},
      {6 * KiB, 24 * KiB, "6.0 KB of 24.0 KB"},
      {TiB - 1, 4000 * GiB, "1024.0 GB of 3.9 TB"},
      {4000 * GiB, 4000 * GiB, "3.9 TB of 3.9 TB"},
      {25 * KiB, 24 * KiB, "24.0 KB of 24.0 KB"},  // a file that grew while it was copied
      {0, 0, "0 bytes of 0 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(byteCounts(c.done, c.total), c.text) << c.done;
}

TEST(ByteCounts, TheWidestCountsAreEachSmallerUnitAtItsWidestAndTheWhole) {
  EXPECT_EQ(widestByteCounts(512), std::vector<std::string>{"512 bytes of 512 bytes"});
  EXPECT_EQ(widestByteCounts(24 * KiB),
            (std::vector<std::string>{"1023 bytes of 24.0 KB", "24.0 KB of 24.0 KB"}));
  EXPECT_EQ(
      widestByteCounts(4000 * GiB),
      (std::vector<std::string>{"1023 bytes of 3.9 TB", "1024.0 KB of 3.9 TB",
                                "1024.0 MB of 3.9 TB", "1024.0 GB of 3.9 TB", "3.9 TB of 3.9 TB"}));
}

// In a font whose figures are all as wide (as those of the windows' fonts are), no count a copy
// can show is wider than the widest of widestByteCounts: counted here in characters of each kind,
// with every count at a unit's edges and between them, for totals at and around each edge.
TEST(ByteCounts, NoCountOfACopyIsWiderThanTheWidestCounts) {
  std::vector<std::uint64_t> edges{0, 1, 9, 10, 99, 100, 999, 1000, 1023};
  for (std::uint64_t unit : {KiB, MiB, GiB, TiB})
    for (std::uint64_t figure : {1ull, 9ull, 10ull, 99ull, 100ull, 999ull, 1000ull, 1023ull})
      for (std::int64_t nudge : {-1, 0, 1, 52}) edges.push_back(figure * unit + nudge);
  edges.push_back(1024 * TiB);
  edges.push_back(std::numeric_limits<std::uint64_t>::max());
  std::sort(edges.begin(), edges.end());

  // A text's shape: its length and where its figures end, which fix its width in such a font.
  auto shape = [](const std::string& text) {
    std::string s = text;
    for (char& c : s)
      if (c >= '0' && c <= '9') c = '0';
    return s;
  };
  auto fits = [&](const std::string& count, const std::vector<std::string>& widest) {
    // Each kind of character no more often than in one of the widest texts.
    const std::string want = shape(count);
    return std::any_of(widest.begin(), widest.end(), [&](const std::string& w) {
      const std::string have = shape(w);
      for (char c : std::set<char>(want.begin(), want.end()))
        if (std::count(want.begin(), want.end(), c) > std::count(have.begin(), have.end(), c))
          return false;
      return true;
    });
  };
  for (std::uint64_t total : edges) {
    const std::vector<std::string> widest = widestByteCounts(total);
    for (std::uint64_t done : edges) {
      if (done > total) break;
      const std::string count = byteCounts(done, total);
      EXPECT_TRUE(fits(count, widest)) << count << " for a total of " << total;
    }
  }
}

}  // namespace
