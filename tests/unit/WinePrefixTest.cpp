#include "posix/WinePrefix.h"

#include <gtest/gtest.h>

namespace {

TEST(WinePrefix, TheUsersOwnPrefixUnlessWinePrefixNamesOne) {
  EXPECT_EQ(WinePrefix("", "/home/ann").folder(), "/home/ann/.wine");
  EXPECT_EQ(WinePrefix("/srv/wine/itunes/", "/home/ann").folder(), "/srv/wine/itunes");
  EXPECT_EQ(WinePrefix("", "/home/ann").drives(), "/home/ann/.wine/dosdevices");
}

TEST(WinePrefix, ITunesPreferencesLieInTheUsersRoamingAppData) {
  const std::string user = WinePrefix::userName();
  ASSERT_FALSE(user.empty());
  EXPECT_EQ(WinePrefix("/p", "/home/ann").iTunesPreferenceFile(),
            "/p/drive_c/users/" + user + "/AppData/Roaming/Apple Computer/iTunes/iTunesPrefs.xml");
}

}  // namespace
