// The Recycle Bin through the shell's delete with undo allowed. Under Wine the bin is the
// freedesktop Trash of XDG_DATA_HOME, which scripts/test-windows points into its own prefix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"
#include "win32/Win32Trash.h"

namespace stdfs = std::filesystem;

TEST(Win32Trash, AFolderGoesToTheRecycleBinWithWhatItHolds) {
  TempDir temp;
  const stdfs::path folder = temp.path() / "Lib 2";
  stdfs::create_directories(folder);
  writeText(folder / "iTunes Library.itl", "Lib 2");
  Win32Trash trash;
  EXPECT_EQ(trash.name(), "Recycle Bin");
  EXPECT_EQ(trash.moveToTrash(toProgramPath(folder)), "");
  EXPECT_FALSE(stdfs::exists(folder));
  // Where Wine keeps the bin, when the test run says where that is.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
    std::string unix = std::string("Z:") + data + "/Trash/files/Lib 2/iTunes Library.itl";
    for (char& c : unix)
      if (c == '/') c = '\\';
    EXPECT_EQ(readText(unix), "Lib 2");
  }
}

TEST(Win32Trash, WhatCannotGoToTheBinIsRefusedAndStays) {
  Win32Trash trash;
  TempDir temp;
  EXPECT_NE(trash.moveToTrash(toProgramPath(temp.path() / "Gone")), "");
  EXPECT_EQ(trash.moveToTrash("\\\\server\\share\\Molvane\\Lib 2"),
            "folders on a network share have no Recycle Bin");
}
