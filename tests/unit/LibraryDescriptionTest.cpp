// Each library's slot tells what its library file says: the iTunes that saved it, its size and
// when, or that it is empty or damaged; the text follows changes made by the commands.
#include <gtest/gtest.h>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "DatabaseFiles.h"
#include "Main.h"
#include "MolvaneHome.h"
#include "controls/TRadioGroup.h"

namespace stdfs = std::filesystem;

namespace {

// The file's last change set to a moment, and that moment as the headless backend writes it in
// local time.
std::string changedAt(const stdfs::path& file, std::time_t moment) {
  std::error_code error;
  stdfs::last_write_time(
      file, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(moment)),
      error);
  EXPECT_FALSE(error) << error.message();
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &moment);
#else
  localtime_r(&moment, &local);
#endif
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

TEST(LibraryDescription, EachSlotSaysWhatItsLibraryFileSays) {
  MolvaneHome h;
  h.library("Rock", kDatabase);
  writeText(h.librariesRoot / "Rock" / kDatabase[0],
            libraryFileBytes(std::string(3 * 1024 * 1024, 'x'), "12.13.2.3"));
  const std::string rockSaved = changedAt(h.librariesRoot / "Rock" / kDatabase[0], 1765500000);
  h.library("Jazz", {kDatabase[1]});
  h.library("Old", kDatabase);
  LibraryFileHeader halfCopy;
  halfCopy.recordedLength = 48118272;
  writeText(h.librariesRoot / "Old" / kDatabase[0], halfCopy.bytes("half"));
  h.iTunesFiles(kDatabase);
  h.settings("Rock", false, false);
  h.start();
  const TRadioGroup& slots = *h.form1().LibGroup;
  EXPECT_EQ(slots.ItemDescription(h.slotOf("Rock")),
            "iTunes 12.13.2.3 library, 3.0 MB, saved " + rockSaved);
  EXPECT_EQ(slots.ItemDescription(h.slotOf("Jazz")), "empty library");
  EXPECT_EQ(slots.ItemDescription(h.slotOf("Old")),
            "damaged: it ends after " + std::to_string(halfCopy.bytes("half").size()) +
                " of its 48,118,272 bytes");
  EXPECT_EQ(slots.ItemDescription(3), "") << "a slot without a library";

  // A library file that comes into a folder is told after the next command, without a
  // restart.
  writeText(h.librariesRoot / "Jazz" / kDatabase[0], libraryFileBytes("Jazz", "11.1.5"));
  h.form1().LibGroup->userSelect(h.slotOf("Jazz"));
  EXPECT_EQ(slots.ItemDescription(h.slotOf("Jazz")).rfind("iTunes 11.1.5 library, ", 0), 0u)
      << slots.ItemDescription(h.slotOf("Jazz"));
}

}  // namespace
