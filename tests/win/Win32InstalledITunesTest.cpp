// The installed iTunes' version, from the version resource of the program that App Paths name:
// read by Windows, and read from the file by the reader the Linux build uses, alike.
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "WinTestSupport.h"
#include "files/PeVersion.h"
#include "win32/Win32InstalledITunes.h"

namespace {

std::string inTestsFolder(const char* name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  folder.erase(folder.find_last_of('\\') + 1);
  return folder + name;
}

const char* const kAppPath = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iTunes.exe";

TEST(Win32InstalledITunes, ReadsTheVersionResourceAsTheFileReaderDoes) {
  const std::string program = inTestsFolder(MOLVANE_VERSION_PROGRAM);
  EXPECT_EQ(Win32InstalledITunes::versionOfFile(program), MOLVANE_VERSION);
  EXPECT_EQ(PeVersion::fileVersionOf(readText(program)), MOLVANE_VERSION);
  // A program without a version resource (this test program), and no program at all.
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string plain = self;
  EXPECT_EQ(Win32InstalledITunes::versionOfFile(plain), "");
  EXPECT_EQ(PeVersion::fileVersionOf(readText(plain)), "");
  EXPECT_EQ(Win32InstalledITunes::versionOfFile(inTestsFolder("missing.exe")), "");
}

TEST(Win32InstalledITunes, TheRegisteredProgramsVersionOrNone) {
  ScratchKey appPath(HKEY_CURRENT_USER, kAppPath);
  Win32InstalledITunes installed;
  RegDeleteValueA(appPath.handle(), nullptr);
  ASSERT_EQ(installed.version(), "") << "an iTunes is registered on this machine";
  appPath.setString("", inTestsFolder("missing.exe"));
  EXPECT_EQ(installed.version(), "");
  appPath.setString("", "\"" + inTestsFolder(MOLVANE_VERSION_PROGRAM) + "\"");
  EXPECT_EQ(installed.version(), MOLVANE_VERSION);
}

}  // namespace
