/*
 * Tests moving library folders to the freedesktop trash. The fixture puts a data folder and a
 * music folder under a temporary directory and makes library folders that each hold one file with
 * the library's name. It builds a FreedesktopTrash over the data folder, with a fixed clock and
 * the current user id. The tests check the trashed files and .trashinfo text, clashing names, path
 * escaping, failures that leave things in place, and a move to another volume's own trash.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Fakes.h"
#include "RealFaults.h"
#include "TempDir.h"
#include "posix/FreedesktopTrash.h"

namespace stdfs = std::filesystem;

namespace {

struct FreedesktopTrashTest : ::testing::Test {
  FreedesktopTrashTest() {
    stdfs::create_directories(music);
  }
  // Returns the folder, whose "iTunes Library.itl" holds the name, so a trashed copy can be traced
  // back.
  stdfs::path library(const std::string& name, const stdfs::path& in) {
    stdfs::create_directories(in / name);
    writeText(in / name / "iTunes Library.itl", name);
    return in / name;
  }
  std::string info(const std::string& name) {
    return readText(data / "Trash" / "info" / (name + ".trashinfo"));
  }

  TempDir temp;
  // temp is declared before these paths, so its folder exists when they are built from it.
  stdfs::path data = temp.path() / "data", music = temp.path() / "My Music" / "Molvane";
  // Gives the fixed deletion date seen in the expected info text.
  FixedClock clock;
  FreedesktopTrash trash{data.string(), clock, static_cast<unsigned>(::getuid())};
};

TEST_F(FreedesktopTrashTest, AFolderGoesToTheHomeTrashWithItsInfo) {
  const stdfs::path folder = library("Lib 2", music);
  // An empty result means the move succeeded; a failure returns a reason.
  EXPECT_EQ(trash.moveToTrash(toProgramPath(folder)), "");
  EXPECT_FALSE(stdfs::exists(folder));
  EXPECT_EQ(readText(data / "Trash" / "files" / "Lib 2" / "iTunes Library.itl"), "Lib 2");
  EXPECT_EQ(info("Lib 2"), "[Trash Info]\nPath=" + FreedesktopTrash::escapedPath(folder.string()) +
                               "\nDeletionDate=2026-12-12T15:04:05\n");
  // The trash folders are the user's own.
  EXPECT_EQ(stdfs::status(data / "Trash").permissions() & stdfs::perms::all, stdfs::perms::owner_all);

  // A second library of the same name takes the next free name in the trash.
  const stdfs::path again = library("Lib 2", music);
  EXPECT_EQ(trash.moveToTrash(toProgramPath(again)), "");
  // The clash gets ".2" added to its name, and its info file takes the same name.
  EXPECT_EQ(readText(data / "Trash" / "files" / "Lib 2.2" / "iTunes Library.itl"), "Lib 2");
  EXPECT_NE(info("Lib 2.2").find("Path=" + FreedesktopTrash::escapedPath(again.string())),
            std::string::npos);
}

TEST(FreedesktopTrashPath, IsEscapedAsTheTrashInfoFormatAsks) {
  const struct {
    const char* path;
    const char* escaped;
  } cases[] = {
      {"/home/me/My Music/Molvane/Lib 2", "/home/me/My%20Music/Molvane/Lib%202"},
      {"/a/100%#?", "/a/100%25%23%3F"},
      {"/a/caf\xC3\xA9-~_.x", "/a/caf%C3%A9-~_.x"},
  };
  // Space, '%', '#' and '?' become %XX, as do bytes above 0x7F; letters, '/', '-', '~', '_' and
  // '.' stay.
  for (const auto& c : cases) EXPECT_EQ(FreedesktopTrash::escapedPath(c.path), c.escaped);
}

TEST_F(FreedesktopTrashTest, WhatCannotMoveStaysWhereItIsAndLeavesNoInfo) {
  // Gone already: the system's reason.
  EXPECT_NE(trash.moveToTrash(toProgramPath(music / "Gone")), "");
  // A trash whose files folder cannot be made.
  const stdfs::path folder = library("Lib 3", music);
  stdfs::create_directories(data / "Trash" / "info");
  // A plain file where the files folder belongs means that folder cannot be made.
  writeText(data / "Trash" / "files", "in the way");
  EXPECT_NE(trash.moveToTrash(toProgramPath(folder)), "");
  EXPECT_TRUE(stdfs::exists(folder / "iTunes Library.itl"));
  // The move fails before any info is written, so the info folder stays empty.
  EXPECT_TRUE(stdfs::is_empty(data / "Trash" / "info"));
}

// On another file system the folder goes to that volume's own trash, with its path relative to
// the volume's top; it is never copied and deleted.
TEST_F(FreedesktopTrashTest, AFolderOnAnotherVolumeGoesToThatVolumesTrash) {
  const stdfs::path volume = temp.path() / "volume";
  stdfs::create_directories(volume);
  // A 4 MiB (4 << 20 bytes) tmpfs gives a separate file system; the test is skipped where none can
  // be mounted.
  SmallFileSystem mounted(volume, std::size_t{4} << 20);
  if (!mounted.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const stdfs::path folder = library("Lib 4", volume / "Molvane");
  EXPECT_EQ(trash.moveToTrash(toProgramPath(folder)), "");
  // The volume's trash is ".Trash-" followed by the user id, at the volume's top; its Path is
  // relative to that top.
  const stdfs::path own = volume / (".Trash-" + std::to_string(::getuid()));
  EXPECT_EQ(readText(own / "files" / "Lib 4" / "iTunes Library.itl"), "Lib 4");
  EXPECT_EQ(readText(own / "info" / "Lib 4.trashinfo"),
            "[Trash Info]\nPath=Molvane/Lib%204\nDeletionDate=2026-12-12T15:04:05\n");
  EXPECT_FALSE(stdfs::exists(data / "Trash" / "files" / "Lib 4"));
}

}  // namespace
