#include "posix/WinePrefix.h"

#include <gtest/gtest.h>

namespace {

TEST(WinePrefix, TheUsersOwnPrefixUnlessWinePrefixNamesOne) {
  EXPECT_EQ(WinePrefix("", "/home/ann", "ann").folder(), "/home/ann/.wine");
  EXPECT_EQ(WinePrefix("/srv/wine/itunes/", "/home/ann", "ann").folder(), "/srv/wine/itunes");
  EXPECT_EQ(WinePrefix("", "/home/ann", "ann").drives(), "/home/ann/.wine/dosdevices");
}

// The prefix's user is named as Wine names it: $USER, or the system's name for this user.
TEST(WinePrefix, ITunesPreferencesLieInTheUsersRoamingAppData) {
  const std::string tail = "/AppData/Roaming/Apple Computer/iTunes/iTunesPrefs.xml";
  EXPECT_EQ(WinePrefix("/p", "/home/ann", "ann").iTunesPreferenceFile(),
            "/p/drive_c/users/ann" + tail);
  const std::string system = WinePrefix::userName();
  ASSERT_FALSE(system.empty());
  EXPECT_EQ(WinePrefix("/p", "/home/ann", "").iTunesPreferenceFile(),
            "/p/drive_c/users/" + system + tail);
}

// Where the Apple Music app, like every app from the Store, keeps its data.
TEST(WinePrefix, PackageDataLiesInTheUsersLocalAppData) {
  EXPECT_EQ(WinePrefix("/p", "/home/ann", "ann").appPackagesFolder(),
            "/p/drive_c/users/ann/AppData/Local/Packages");
  EXPECT_EQ(WinePrefix("", "/home/ann", "ann").appPackagesFolder(),
            "/home/ann/.wine/drive_c/users/ann/AppData/Local/Packages");
}

TEST(WinePrefix, ANameThatLeavesTheUsersFolderGivesNoFile) {
  for (const char* user : {"..", ".", "a/b"}) {
    EXPECT_EQ(WinePrefix("/p", "/home/ann", user).iTunesPreferenceFile(), "") << user;
    EXPECT_EQ(WinePrefix("/p", "/home/ann", user).appPackagesFolder(), "") << user;
  }
}

}  // namespace
