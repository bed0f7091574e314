#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The byte counts that a progress window shows under the file being copied, the same on every
// backend: "<done> of <total>", each as people read sizes.

// Bytes as people read them: "512 bytes", "3.4 MB", "1.0 GB", in units of 1024 up to TB.
std::string readableSize(std::uint64_t bytes);

// "<done> of <total>", with the done part never past the total.
std::string byteCounts(std::uint64_t done, std::uint64_t total);

// The texts byteCounts can show for this total that may be the widest in a font: the done part
// at its widest in each unit below the total's own ("1023 bytes", "1024.0 KB", ...), and the
// whole. A window wide enough for each of them holds every count of the copy.
std::vector<std::string> widestByteCounts(std::uint64_t total);
