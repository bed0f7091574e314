/*
 * Tests the shortcut record, a line-based text that pairs each library name with the path of a
 * desktop shortcut. The pure encode and decode pair is tested first: every list must come back
 * unchanged, and decode must refuse any text the encoder would not produce. The file form is then
 * tested through a ShortcutRecord built over a file system object and a music folder. read()
 * returns a Reading whose ok() holds and whose list is empty when there is no file; otherwise it
 * gives a problem sentence naming the file and the reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "Locations.h"
#include "ShortcutRecord.h"
#include "TempDir.h"

#include "SystemFileSystem.h"

namespace stdfs = std::filesystem;
using Entry = ShortcutRecord::Entry;

namespace {

// The first line of every encoded record. The refused cases below build their text by hand from
// it, so that each one differs from valid text in a single part.
const std::string kHeader = "Molvane desktop shortcuts 1\n";

TEST(ShortcutRecord, WritesExactlyWhatItReadsBack) {
  // These lists hold no entries, one entry, and names with a percent sign and with a tab. The tab
  // is also the field separator, so the encoder must turn it into something decode can read back.
  const std::vector<std::vector<Entry>> lists = {
      {},
      {{"Kids", "C:\\Users\\me\\Desktop\\iTunes (Kids).lnk"}},
      {{"Kids", "C:\\Users\\me\\Desktop\\iTunes (Kids).lnk"},
       {"100% Rock", "\\home\\me\\Desktop\\iTunes (100% Rock).desktop"},
       {"Tab\there", "C:\\Other Desktop\\iTunes (Tab\there).lnk"}},
  };
  for (const std::vector<Entry>& entries : lists) {
    const std::string text = ShortcutRecord::encode(entries);
    EXPECT_EQ(ShortcutRecord::decode(text), entries) << text;
  }
  // Pins the exact bytes for one entry: the header, then "shortcut" with the library name, a tab
  // and the path, and last "end" with a line end.
  EXPECT_EQ(ShortcutRecord::encode({{"Kids", "C:\\D\\iTunes (Kids).lnk"}}),
            kHeader + "shortcut Kids\tC:\\D\\iTunes (Kids).lnk\nend\n");
}

// Anything but what the writer writes is no record: the shortcuts it would name are not trusted.
TEST(ShortcutRecord, RefusesWhatItDidNotWrite) {
  // One valid entry line, reused so that each case below breaks only one rule; the last case
  // repeats it to test a duplicate path.
  const std::string ok = "shortcut Kids\tC:\\D\\iTunes (Kids).lnk\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"nothing", ""},
      {"no end", kHeader + ok},
      {"no line end after the end", kHeader + ok + "end"},
      {"a line after the end", kHeader + "end\n" + ok},
      {"another version", "Molvane desktop shortcuts 2\n" + ok + "end\n"},
      {"carriage returns", "Molvane desktop shortcuts 1\r\n" + ok + "end\r\n"},
      {"an unknown line", kHeader + "shortcuts Kids\tC:\\D\\x.lnk\nend\n"},
      {"one field", kHeader + "shortcut Kids\nend\n"},
      {"three fields", kHeader + "shortcut Kids\tC:\\D\\x.lnk\tmore\nend\n"},
      {"a bad escape", kHeader + "shortcut Kids%41\tC:\\D\\x.lnk\nend\n"},
      {"an empty library", kHeader + "shortcut \tC:\\D\\x.lnk\nend\n"},
      {"a hidden library", kHeader + "shortcut .replaced\tC:\\D\\x.lnk\nend\n"},
      {"a library with a separator", kHeader + "shortcut a\\b\tC:\\D\\x.lnk\nend\n"},
      {"a path without a folder", kHeader + "shortcut Kids\tx.lnk\nend\n"},
      {"a path ending in a separator", kHeader + "shortcut Kids\tC:\\D\\\nend\n"},
      {"a path ending in dots", kHeader + "shortcut Kids\tC:\\D\\..\nend\n"},
      {"the same path twice", kHeader + ok + ok + "end\n"},
  };
  // decode's result converts to false for every case, and a failing check prints which case was
  // accepted.
  for (const auto& c : cases) EXPECT_FALSE(ShortcutRecord::decode(c.text)) << c.what;
}

// Each test gets a fresh temporary folder as its music folder. SetUp makes the Molvane subfolder
// where the record file lives, but it does not make the file itself.
class ShortcutRecordFile : public ::testing::Test {
protected:
  TempDir dir;
  SystemFileSystem disk;
  std::string music = toProgramPath(dir.path());
  stdfs::path file = dir.path() / "Molvane" / ShortcutRecord::kFileName;
  void SetUp() override { stdfs::create_directories(dir.path() / "Molvane"); }
};

TEST_F(ShortcutRecordFile, NoFileListsNoShortcuts) {
  // A missing file is not a problem: the reading is ok and lists nothing.
  const ShortcutRecord::Reading reading = ShortcutRecord(disk, music).read();
  EXPECT_TRUE(reading.ok());
  EXPECT_TRUE(reading.entries.empty());
}

TEST_F(ShortcutRecordFile, IsWrittenWholeAndReadBack) {
  const std::vector<Entry> entries = {{"Kids", toProgramPath(dir.path() / "iTunes (Kids).lnk")}};
  ASSERT_TRUE(ShortcutRecord(disk, music).write(entries));
  // write stores exactly the text that encode produces, with nothing added around it.
  EXPECT_EQ(readText(file), ShortcutRecord::encode(entries));
  const ShortcutRecord::Reading reading = ShortcutRecord(disk, music).read();
  EXPECT_TRUE(reading.ok());
  EXPECT_EQ(reading.entries, entries);
}

// What is there but cannot be trusted says where it is and why, and lists nothing.
TEST_F(ShortcutRecordFile, WhatCannotBeReadSaysWhy) {
  const std::string where = "Molvane's list of the desktop shortcuts it made, \"" +
                            toShownPath(file) + "\", ";
  writeText(file, kHeader + "garbage\n");
  EXPECT_EQ(ShortcutRecord(disk, music).read().problem,
            where + "holds something else than Molvane wrote");
  // One byte over kMaxFileSize gives the size problem rather than the content problem, so size is
  // judged before the bytes are parsed.
  writeText(file, std::string(ShortcutRecord::kMaxFileSize + 1, 'x'));
  EXPECT_EQ(ShortcutRecord(disk, music).read().problem, where + "is too large to be one");
  stdfs::remove(file);
  // A folder standing where the file should be gets its own reason.
  stdfs::create_directories(file);
  EXPECT_EQ(ShortcutRecord(disk, music).read().problem, where + "is a folder");
  stdfs::remove(file);
  writeText(file, ShortcutRecord::encode({}));
  FaultyFileSystem faulty(disk);
  // readFile fails only on paths naming the record. The error text "denied" is appended after
  // "cannot be read: ", and the list stays empty.
  faulty.failOn("readFile", ShortcutRecord::kFileName, fs::Error::AccessDenied, "denied");
  const ShortcutRecord::Reading reading = ShortcutRecord(faulty, music).read();
  EXPECT_EQ(reading.problem, where + "cannot be read: denied");
  EXPECT_TRUE(reading.entries.empty());
}

}  // namespace
