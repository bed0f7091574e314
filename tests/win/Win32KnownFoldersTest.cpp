// Where iTunes keeps its preferences, as the system names the folders: the Microsoft Store
// edition's place first, then the other edition's.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "win32/Win32KnownFolders.h"

namespace {

std::string environment(const char* name) {
  char value[MAX_PATH * 2] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

TEST(Win32KnownFolders, ITunesPreferencesOfTheStoreEditionFirstThenOfTheOther) {
  const std::string local = Win32KnownFolders::localAppData();
  const std::string roaming = Win32KnownFolders::roamingAppData();
  ASSERT_FALSE(local.empty());
  ASSERT_FALSE(roaming.empty());
  // The folders that %LOCALAPPDATA% and %APPDATA% name.
  EXPECT_EQ(upper(local), upper(environment("LOCALAPPDATA")));
  EXPECT_EQ(upper(roaming), upper(environment("APPDATA")));
  EXPECT_EQ(Win32KnownFolders::iTunesPreferenceFiles(),
            (std::vector<std::string>{
                local + "\\Packages\\AppleInc.iTunes_nzyj5cx40ttqa\\LocalCache\\Roaming\\Apple "
                        "Computer\\iTunes\\iTunesPrefs.xml",
                roaming + "\\Apple Computer\\iTunes\\iTunesPrefs.xml"}));
}

// Where the apps from the Microsoft Store keep their data, the Apple Music app's among them.
TEST(Win32KnownFolders, PackageDataLiesInLocalAppData) {
  const std::string local = Win32KnownFolders::localAppData();
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(Win32KnownFolders::appPackages(), local + "\\Packages");
}

}  // namespace
