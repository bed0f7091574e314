#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "TempDir.h"
#include "files/PeVersion.h"
#ifndef _WIN32
#include "posix/WineInstalledITunes.h"
#endif

namespace {

void put16(std::string& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2, '\0');
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// A program as a linker lays it out, with one section, ".rsrc", that holds the version
// resource; each field can be spoilt as a damaged or foreign file would have it.
struct PeProgram {
  bool pe32Plus = true;
  std::uint32_t resourceType = 16;  // RT_VERSION
  std::uint32_t signature = 0xFEEF04BD;
  std::string key = "VS_VERSION_INFO";
  std::uint32_t versionMS = (12u << 16) | 13u, versionLS = (2u << 16) | 3u;
  bool resources = true;
  std::uint32_t sections = 1;

  std::string bytes() const {
    std::string b(0x200, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, 0x40);
    b.replace(0x40, 4, std::string("PE\0\0", 4));
    put16(b, 0x44, pe32Plus ? 0x8664 : 0x14C);
    put16(b, 0x46, sections);
    const std::uint32_t directories = pe32Plus ? 112 : 96;
    const std::uint32_t optionalSize = directories + 16 * 8;
    put16(b, 0x54, optionalSize);
    const std::size_t optional = 0x58;
    put16(b, optional, pe32Plus ? 0x20B : 0x10B);
    put32(b, optional + directories - 4, 16);
    if (resources) {
      put32(b, optional + directories + 16, 0x1000);
      put32(b, optional + directories + 20, 0x200);
    }
    const std::size_t section = optional + optionalSize;
    b.replace(section, 5, ".rsrc");
    put32(b, section + 8, 0x200);    // its size in memory
    put32(b, section + 12, 0x1000);  // where it is in memory
    put32(b, section + 16, 0x200);   // its size in the file
    put32(b, section + 20, 0x200);   // where it is in the file

    std::string r(0x200, '\0');
    // Type, name and language directories, one entry each, then the data entry.
    put16(r, 0x0E, 1);
    put32(r, 0x10, resourceType);
    put32(r, 0x14, 0x80000000u | 0x18);
    put16(r, 0x18 + 0x0E, 1);
    put32(r, 0x28, 1);
    put32(r, 0x2C, 0x80000000u | 0x30);
    put16(r, 0x30 + 0x0E, 1);
    put32(r, 0x40, 0x409);
    put32(r, 0x44, 0x48);
    put32(r, 0x48, 0x1000 + 0x58);
    put32(r, 0x4C, 92);
    // VS_VERSIONINFO: lengths, type, the key, padding, VS_FIXEDFILEINFO.
    const std::size_t v = 0x58;
    put16(r, v, 92);
    put16(r, v + 2, 52);
    for (std::size_t i = 0; i <= key.size(); ++i)
      put16(r, v + 6 + 2 * i, i < key.size() ? static_cast<unsigned char>(key[i]) : 0);
    const std::size_t fixed = v + 40;
    put32(r, fixed, signature);
    put32(r, fixed + 4, 0x10000);
    put32(r, fixed + 8, versionMS);
    put32(r, fixed + 12, versionLS);
    return b + r;
  }
};

struct PeCase {
  const char* what;
  PeProgram program;
  const char* version;
};

PeProgram programWith(void (*change)(PeProgram&)) {
  PeProgram p;
  change(p);
  return p;
}

TEST(PeVersion, ReadsTheFixedFileVersionOrNothing) {
  const PeCase cases[] = {
      {"a 64-bit program", PeProgram{}, "12.13.2.3"},
      {"a 32-bit program", programWith([](PeProgram& p) { p.pe32Plus = false; }), "12.13.2.3"},
      {"other numbers", programWith([](PeProgram& p) {
         p.versionMS = 65535u << 16;
         p.versionLS = 7;
       }),
       "65535.0.0.7"},
      {"no resources", programWith([](PeProgram& p) { p.resources = false; }), ""},
      {"resources without a version", programWith([](PeProgram& p) { p.resourceType = 3; }), ""},
      {"a wrong signature", programWith([](PeProgram& p) { p.signature = 0xFEEF04BC; }), ""},
      {"a wrong key", programWith([](PeProgram& p) { p.key = "VS_VERSION_INFX"; }), ""},
      {"no sections", programWith([](PeProgram& p) { p.sections = 0; }), ""},
      {"more sections than the file holds", programWith([](PeProgram& p) { p.sections = 90; }), ""},
  };
  for (const PeCase& c : cases)
    EXPECT_EQ(PeVersion::fileVersionOf(c.program.bytes()), c.version) << c.what;
}

// A program cut short anywhere, or any one byte of it changed, is read without reading past
// what is there: a version or nothing.
TEST(PeVersion, ACutShortOrChangedProgramGivesAVersionOrNothing) {
  const std::string whole = PeProgram{}.bytes();
  // The version block ends 0x58 + 92 bytes into the section, which begins at 0x200.
  const std::size_t blockEnd = 0x200 + 0x58 + 92;
  for (std::size_t size = 0; size < whole.size(); ++size)
    EXPECT_EQ(PeVersion::fileVersionOf(whole.substr(0, size)), size < blockEnd ? "" : "12.13.2.3")
        << "cut after " << size << " bytes";
  for (std::size_t at = 0; at < whole.size(); ++at) {
    std::string changed = whole;
    changed[at] = static_cast<char>(changed[at] ^ 0xFF);
    const std::string version = PeVersion::fileVersionOf(changed);
    EXPECT_TRUE(version.empty() || version.find('.') != std::string::npos) << at;
  }
  EXPECT_EQ(PeVersion::fileVersionOf("MZ"), "");
  EXPECT_EQ(PeVersion::fileVersionOf(""), "");
}

#ifndef _WIN32
TEST(WineInstalledITunes, ReadsAProgramsFileAndNothingWithoutOne) {
  TempDir temp;
  writeText(temp.path() / "iTunes.exe", PeProgram{}.bytes());
  writeText(temp.path() / "plain.exe", programWith([](PeProgram& p) { p.resources = false; }).bytes());
  EXPECT_EQ(WineInstalledITunes::versionOfFile((temp.path() / "iTunes.exe").string()), "12.13.2.3");
  EXPECT_EQ(WineInstalledITunes::versionOfFile((temp.path() / "plain.exe").string()), "");
  EXPECT_EQ(WineInstalledITunes::versionOfFile((temp.path() / "missing.exe").string()), "");
}

// The prefix's App Paths name the program; nothing registered, a missing program and one
// without a version resource all leave the version unknown.
TEST(WineInstalledITunes, GivesTheVersionOfTheProgramThePrefixRegisters) {
  namespace stdfs = std::filesystem;
  TempDir temp;
  const stdfs::path prefix = temp.path() / "prefix";
  const stdfs::path folder = prefix / "drive_c" / "PeProgram Files" / "iTunes";
  stdfs::create_directories(folder);
  stdfs::create_directories(prefix / "dosdevices");
  stdfs::create_symlink("../drive_c", prefix / "dosdevices" / "c:");
  const WineProcessControl control(prefix.string(), "");
  WineInstalledITunes installed(control);
  EXPECT_EQ(installed.version(), "") << "nothing registered";

  writeText(prefix / "system.reg",
            "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
            "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\iTunes.exe] "
            "1700000000\n#time=1d9\n@=\"C:\\\\PeProgram Files\\\\iTunes\\\\iTunes.exe\"\n\n");
  EXPECT_EQ(installed.version(), "") << "the registered program is missing";
  writeText(folder / "iTunes.exe", programWith([](PeProgram& p) { p.resources = false; }).bytes());
  EXPECT_EQ(installed.version(), "") << "a program without a version resource";
  writeText(folder / "iTunes.exe", PeProgram{}.bytes());
  EXPECT_EQ(installed.version(), "12.13.2.3");
}
#endif

}  // namespace
