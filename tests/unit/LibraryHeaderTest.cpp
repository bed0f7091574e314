/*
 * Checks the library file's header reader against files built byte by byte: whole files saved by
 * several iTunes versions, and damaged ones whose reason must come back word for word. Each case
 * builds its file through savedBy or with. The parameterized test writes that file and reads it
 * back through a file system that refuses whole-file reads. Further tests cover a file that cannot
 * be opened, comma grouping and version comparison.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CaseNames.h"
#include "DatabaseFiles.h"
#include "FaultyFileSystem.h"
#include "ITunesVersion.h"
#include "LibraryHeader.h"
#include "SystemFileSystem.h"
#include "TempDir.h"

namespace {

// version is empty for every damaged case, and an empty damage string marks a whole file.
struct HeaderCase {
  const char* what;
  std::function<std::string()> file;
  const char* version;  // the version read from a whole file
  const char* damage;   // why a damaged one is damaged
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.what; }

// The 8.0 and 9.2 files use a header length of 132 and the later ones 144, so the reader must
// accept both.
std::string savedBy(const std::string& version, std::uint32_t headerLength) {
  LibraryFileHeader h;
  h.version = version;
  h.headerLength = headerLength;
  return h.bytes("encrypted and compressed library data");
}

std::string with(const std::function<void(LibraryFileHeader&)>& change,
                 const std::string& body = std::string(200, 'x')) {
  LibraryFileHeader h;
  change(h);
  return h.bytes(body);
}

const HeaderCase kHeaders[] = {
    {"iTunes 8.0", [] { return savedBy("8.0", 132); }, "8.0", ""},
    {"iTunes 9.2", [] { return savedBy("9.2", 132); }, "9.2", ""},
    {"iTunes 10.2.2", [] { return savedBy("10.2.2", 144); }, "10.2.2", ""},
    {"iTunes 11.1.5", [] { return savedBy("11.1.5", 144); }, "11.1.5", ""},
    {"iTunes 12.13.2.3", [] { return savedBy("12.13.2.3", 144); }, "12.13.2.3", ""},
    {"a header that just holds its fields",
     [] { return with([](LibraryFileHeader& h) { h.headerLength = 17 + 9; }, ""); }, "12.13.2.3",
     ""},
    {"empty file", [] { return std::string(); }, "", "it is empty"},
    {"16 bytes of a large library",
     [] { return with([](LibraryFileHeader& h) { h.recordedLength = 48118272; }).substr(0, 16); },
     "", "it ends after 16 of its 48,118,272 bytes"},
    {"three letters", [] { return std::string("hdf"); }, "", "it is not an iTunes library file"},
    {"the letters alone", [] { return std::string("hdfm\0\0\0", 7); }, "",
     "it ends inside its header"},
    {"wrong letters", [] { return with([](LibraryFileHeader& h) { h.letters = "hdfn"; }); }, "",
     "it is not an iTunes library file"},
    {"zero-filled", [] { return std::string(4096, '\0'); }, "", "it is not an iTunes library file"},
    {"a text file", [] { return std::string("iTunes Library.itl"); }, "",
     "it is not an iTunes library file"},
    {"recorded length larger than the size",
     [] {
       // The body is 144 bytes short of 1,048,576 so that, behind the default 144-byte header, the
       // file is exactly the 1,048,576 bytes the reason names.
       return with([](LibraryFileHeader& h) { h.recordedLength = 48118272; },
                   std::string(1048576 - 144, 'x'));
     },
     "", "it ends after 1,048,576 of its 48,118,272 bytes"},
    {"recorded length smaller than the size",
     [] {
       // 144 + 856 makes a 1,000-byte file, longer than the 300 recorded: a file longer than its
       // header says is damaged too.
       return with([](LibraryFileHeader& h) { h.recordedLength = 300; },
                   std::string(1000 - 144, 'x'));
     },
     "", "it has 1,000 bytes where its header says 300"},
    {"header length past the file",
     [] {
       // Recorded length and file size agree at 100 bytes, so the damage must come from the
       // 144-byte header running past them, not from the size check.
       return with(
                  [](LibraryFileHeader& h) {
                    h.headerLength = 144;
                    h.recordedLength = 100;
                  },
                  "")
           .substr(0, 100);
     },
     "", "its header is damaged"},
    {"header length shorter than its fields",
     [] { return with([](LibraryFileHeader& h) { h.headerLength = 16; }); }, "",
     "its header is damaged"},
    {"version string past the header",
     [] { return with([](LibraryFileHeader& h) { h.headerLength = 20; }); }, "",
     "its header is damaged"},
    {"version string past the file",
     [] {
       return with(
           [](LibraryFileHeader& h) {
             h.headerLength = 17;
             h.versionLength = 255;
           },
           "");
     },
     "", "its header is damaged"},
    {"no version string", [] { return with([](LibraryFileHeader& h) { h.version = ""; }); }, "",
     "its header is damaged"},
    {"version string with bytes above 127",
     [] { return with([](LibraryFileHeader& h) { h.version = "12.\xC3\xA9"; }); }, "",
     "its header is damaged"},
    {"version string with a control character",
     [] {
       // The literal is split so that \0 and the following 1 are not read as one octal escape; the
       // count 4 keeps the NUL inside the version.
       return with([](LibraryFileHeader& h) {
         h.version = std::string(
             "12\0"
             "1",
             4);
       });
     },
     "", "its header is damaged"},
};

class LibraryHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// Each file is judged as read from disk, by the reader alone: whole files read the whole way
// would fail here.
TEST_P(LibraryHeaderTest, JudgesTheFileFromItsHeaderAlone) {
  const HeaderCase& c = GetParam();
  TempDir temp;
  SystemFileSystem disk;
  FaultyFileSystem files(disk);
  files.failOn("readFile", "iTunes Library.itl", fs::Error::Other, "read whole");
  writeText(temp.path() / "iTunes Library.itl", c.file());
  const LibraryHeader header =
      LibraryHeader::read(files, toProgramPath(temp.path() / "iTunes Library.itl"));
  // whole is expected exactly when no reason is given, and unreadable stays false because every
  // file here exists and opens.
  EXPECT_EQ(header.whole, std::string(c.damage).empty());
  EXPECT_EQ(header.version, c.version);
  EXPECT_EQ(header.damage, c.damage);
  EXPECT_FALSE(header.unreadable);
}

INSTANTIATE_TEST_SUITE_P(Files, LibraryHeaderTest, ::testing::ValuesIn(kHeaders), WhatName());

// A missing file is unreadable rather than damaged by its content; only the start of the reason is
// fixed, the system's own text follows the parenthesis.
TEST(LibraryHeaderRead, AFileThatCannotBeReadIsDamagedWithTheSystemsReason) {
  TempDir temp;
  SystemFileSystem disk;
  const LibraryHeader missing =
      LibraryHeader::read(disk, toProgramPath(temp.path() / "iTunes Library.itl"));
  EXPECT_FALSE(missing.whole);
  EXPECT_TRUE(missing.unreadable);
  EXPECT_EQ(missing.damage.rfind("it cannot be read (", 0), 0u) << missing.damage;
}

// These are the counts the damage reasons quote; the largest 64-bit value must still group.
TEST(GroupedCount, PutsACommaBetweenGroupsOfThreeDigits) {
  EXPECT_EQ(groupedCount(0), "0");
  EXPECT_EQ(groupedCount(999), "999");
  EXPECT_EQ(groupedCount(1000), "1,000");
  EXPECT_EQ(groupedCount(48118272), "48,118,272");
  EXPECT_EQ(groupedCount(1048576), "1,048,576");
  EXPECT_EQ(groupedCount(18446744073709551615ULL), "18,446,744,073,709,551,615");
}

struct VersionCase {
  const char* a;
  const char* b;
  bool aNewer, bNewer;
};

// Parts are compared as numbers, not text: 12.10 beats 12.9 and 12.13.10 beats 12.13.2.3. A
// missing part equals a zero, so 12 matches 12.0.0.0. 12.x against 12.0 is newer neither way, and
// a 23-digit part still wins.
TEST(ITunesVersion, ComparesNumberByNumber) {
  const VersionCase cases[] = {
      {"12.10", "12.9", true, false},
      {"12.13.2.3", "12.13.2.3", false, false},
      {"12.1", "12.1.0", false, false},
      {"12.1.0.1", "12.1", true, false},
      {"99.0", "12.13.2.3", true, false},
      {"11.1.5", "12.0", false, true},
      {"8.0", "10.2.2", false, true},
      {"12.13.2.3", "12.13.10", false, true},
      {"12", "12.0.0.0", false, false},
      {"12.x", "12.0", false, false},
      {"99999999999999999999999.0", "12.0", true, false},
  };
  for (const VersionCase& c : cases) {
    EXPECT_EQ(isNewerITunes(c.a, c.b), c.aNewer) << c.a << " against " << c.b;
    EXPECT_EQ(isNewerITunes(c.b, c.a), c.bNewer) << c.b << " against " << c.a;
  }
}

}  // namespace
