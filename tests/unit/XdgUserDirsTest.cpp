/*
 * Checks how XDG user folders are read from the text of a user-dirs.dirs file. folderIn picks one
 * key's value out of the text, with $HOME replaced by the given home. An empty result means no
 * usable line. musicFolder and desktopFolder read the file from the config folder and fall back to
 * home + "/Music" or home + "/Desktop". The parameterised cases fix which lines count, and the
 * fixture tests cover the file itself: missing, oversized, a folder in its place, or naming the
 * home folder.
 */
#include "posix/XdgUserDirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"

namespace {

// A row of the parameterised table; expected is "" where the line must be rejected.
struct FolderInCase {
  const char* name;
  const char* text;
  const char* expected;  // with home = /home/ann
};

// Lets gtest show a failing row by its name rather than by its raw bytes.
void PrintTo(const FolderInCase& c, std::ostream* os) { *os << c.name; }

class XdgUserDirsFolderIn : public ::testing::TestWithParam<FolderInCase> {};

TEST_P(XdgUserDirsFolderIn, Reads) {
  const FolderInCase& c = GetParam();
  EXPECT_EQ(XdgUserDirs::folderIn(c.text, "XDG_MUSIC_DIR", "/home/ann"), c.expected);
}

// Rejected lines include an unquoted value, a relative path and any variable other than $HOME.
// Text after the closing quote is also rejected, so a line like "rm -rf" is never partly accepted.
// When the key appears twice, the last line wins, and a key with an extra letter such as
// XDG_MUSIC_DIRS does not match.
INSTANTIATE_TEST_SUITE_P(
    Lines, XdgUserDirsFolderIn,
    ::testing::Values(
        FolderInCase{"AsXdgUserDirsWritesIt",
                     "# This file is written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
                     "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
                     "/home/ann/Music"},
        FolderInCase{"Translated", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "/home/ann/Musik"},
        FolderInCase{"Absolute", "XDG_MUSIC_DIR=\"/srv/music\"\n", "/srv/music"},
        FolderInCase{"WindowsLineEnds", "XDG_MUSIC_DIR=\"$HOME/Music\"\r\n", "/home/ann/Music"},
        FolderInCase{"TrailingSlashDropped", "XDG_MUSIC_DIR=\"$HOME/Music/\"\n",
                     "/home/ann/Music"},
        FolderInCase{"EscapesUndone", "XDG_MUSIC_DIR=\"$HOME/My \\\"Tunes\\\" \\$1\"\n",
                     "/home/ann/My \"Tunes\" $1"},
        FolderInCase{"NonAscii", "XDG_MUSIC_DIR=\"$HOME/M\xc3\xbasica\"\n",
                     "/home/ann/M\xc3\xbasica"},
        FolderInCase{"IndentedLine", "  XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/home/ann/Music"},
        FolderInCase{"LastLineCounts",
                     "XDG_MUSIC_DIR=\"$HOME/Old\"\nXDG_MUSIC_DIR=\"$HOME/New\"\n",
                     "/home/ann/New"},
        FolderInCase{"HomeItself", "XDG_MUSIC_DIR=\"$HOME/\"\n", "/home/ann"},
        FolderInCase{"Missing", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", ""},
        FolderInCase{"CommentedOut", "# XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        FolderInCase{"OtherKeyWithTheSamePrefix", "XDG_MUSIC_DIRS=\"$HOME/Music\"\n", ""},
        FolderInCase{"Relative", "XDG_MUSIC_DIR=\"Music\"\n", ""},
        FolderInCase{"OtherVariable", "XDG_MUSIC_DIR=\"$HOMEX/Music\"\n", ""},
        FolderInCase{"Unquoted", "XDG_MUSIC_DIR=$HOME/Music\n", ""},
        FolderInCase{"Unterminated", "XDG_MUSIC_DIR=\"$HOME/Music\n", ""},
        FolderInCase{"TextAfterTheQuote", "XDG_MUSIC_DIR=\"$HOME/Music\" rm -rf\n", ""},
        FolderInCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<FolderInCase>& p) { return std::string(p.param.name); });

// Puts home and config in a fresh temporary folder; the home folder itself is never created. Each
// call to file() replaces user-dirs.dirs, which the desktop test relies on.
struct XdgUserDirsFile : ::testing::Test {
  TempDir temp;
  std::string home = (temp.path() / "home").string();
  std::string config = (temp.path() / "config").string();
  void file(const std::string& text) {
    std::filesystem::create_directories(config);
    writeText(std::filesystem::path(config) / "user-dirs.dirs", text);
  }
};

TEST_F(XdgUserDirsFile, WithoutTheFileTheMusicFolderIsInTheHome) {
  EXPECT_EQ(XdgUserDirs::musicFolder(home, config), home + "/Music");
}

TEST_F(XdgUserDirsFile, TheFilesLineNamesTheFolder) {
  file("XDG_MUSIC_DIR=\"$HOME/Musique\"\n");
  EXPECT_EQ(XdgUserDirs::musicFolder(home, config), home + "/Musique");
}

TEST_F(XdgUserDirsFile, AFileWithoutTheLineLeavesTheDefault) {
  file("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
  EXPECT_EQ(XdgUserDirs::musicFolder(home, config), home + "/Music");
}

// folderIn reads "$HOME/" as /home/ann, but musicFolder treats the home folder itself as the music
// folder switched off and returns "".
TEST_F(XdgUserDirsFile, TheHomeFolderItselfTurnsTheFolderOff) {
  file("XDG_MUSIC_DIR=\"$HOME/\"\n");
  EXPECT_EQ(XdgUserDirs::musicFolder(home, config), "");
}

// The valid line comes first, yet 100 KiB of padding makes the whole file ignored, so the default
// wins.
TEST_F(XdgUserDirsFile, AnOversizedFileIsNotRead) {
  file("XDG_MUSIC_DIR=\"$HOME/Musique\"\n" + std::string(100 * 1024, '#'));
  EXPECT_EQ(XdgUserDirs::musicFolder(home, config), home + "/Music");
}

// The desktop's folder: where the shortcuts go. The home folder itself is a desktop, not one
// turned off.
TEST_F(XdgUserDirsFile, TheDesktopFolderIsReadTheSameWay) {
  // Unlike the music folder, a desktop of the home folder itself is kept. A relative value is
  // rejected and falls back to the default.
  EXPECT_EQ(XdgUserDirs::desktopFolder(home, config), home + "/Desktop");
  file("XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_EQ(XdgUserDirs::desktopFolder(home, config), home + "/Schreibtisch");
  file("XDG_DESKTOP_DIR=\"$HOME/\"\n");
  EXPECT_EQ(XdgUserDirs::desktopFolder(home, config), home);
  file("XDG_DESKTOP_DIR=\"Desktop\"\n");
  EXPECT_EQ(XdgUserDirs::desktopFolder(home, config), home + "/Desktop");
}

// A directory at the file's path counts as no file, so the default applies.
TEST_F(XdgUserDirsFile, AFolderInPlaceOfTheFileIsNotRead) {
  std::filesystem::create_directories(std::filesystem::path(config) / "user-dirs.dirs");
  EXPECT_EQ(XdgUserDirs::musicFolder(home, config), home + "/Music");
}

}  // namespace
