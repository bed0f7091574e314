// Two users of one machine share "Library Name", one value below HKEY_LOCAL_MACHINE, while each
// has a music folder, an iTunes folder and libraries of their own. Over the real registry and
// files, with "HOMEPATH" in the real "Volatile Environment" switched between two homes as
// Windows switches it between users, each user's switches leave the other's idea of what their
// iTunes folder holds alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "ActiveLibraryRecord.h"
#include "DatabaseFiles.h"
#include "Main.h"
#include "TempDir.h"
#include "WineHome.h"

namespace {

namespace stdfs = std::filesystem;

std::string volatileValue(const char* name) {
  char value[MAX_PATH * 2] = {};
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, "Volatile Environment", name, RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return {};
  return value;
}

bool setVolatileValue(const char* name, const std::string& text) {
  return RegSetKeyValueA(HKEY_CURRENT_USER, "Volatile Environment", name, REG_SZ, text.c_str(),
                         static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

class WineTwoUsers : public WineHome {
protected:
  void SetUp() override {
    WineHome::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    firstHomePath = volatileValue("HOMEPATH");
    ASSERT_FALSE(firstHomePath.empty());
    // The second user's home beside the first's files, so the prefix throws both away.
    secondHome = volatileValue("HOMEDRIVE") + firstHomePath + "\\Molvane Second User";
    ASSERT_FALSE(stdfs::exists(secondHome)) << "left over from an earlier run: " << secondHome;
    homes = {{"first", music}, {"second", secondHome + "\\My Documents\\My Music"}};
  }
  void TearDown() override {
    app.reset();
    if (!firstHomePath.empty()) setVolatileValue("HOMEPATH", firstHomePath);
    std::error_code ec;
    if (!secondHome.empty()) stdfs::remove_all(secondHome, ec);
    WineHome::TearDown();
  }

  stdfs::path musicOf(const std::string& user) { return homes.at(user); }
  // Starts Molvane as that user: "HOMEPATH" names their home.
  void startAs(const std::string& user) {
    app.reset();
    ASSERT_TRUE(setVolatileValue(
        "HOMEPATH", user == "first" ? firstHomePath : firstHomePath + "\\Molvane Second User"));
    start();
    ASSERT_EQ(form1->globals().MusicFolder, homes.at(user));
  }
  void makeActive(const std::string& library) {
    for (int i = 0; i < form1->LibGroup->Count(); ++i)
      if (form1->LibGroup->Item(i) == library) form1->LibGroup->userSelect(i);
    ASSERT_EQ(form1->LibGroup->Item(form1->LibGroup->ItemIndex()), library);
    form1->Button2->userClick();
    EXPECT_TRUE(reporter.messages.empty()) << reporter.messages.front();
  }
  std::string activeSlot() { return form1->LibGroup->Item(form1->globals().ActiveLib); }
  std::string database(const std::string& user, const std::string& folder) {
    return readText(musicOf(user) / folder / "iTunes Library.itl");
  }
  // Every file below the user's music folder with its content.
  std::map<std::string, std::string> filesOf(const std::string& user) {
    std::map<std::string, std::string> found;
    for (const auto& entry : stdfs::recursive_directory_iterator(musicOf(user)))
      found[entry.path().lexically_relative(musicOf(user)).string()] =
          entry.is_directory() ? "<folder>" : readText(entry.path());
    return found;
  }

  std::string firstHomePath;
  std::string secondHome;
  std::map<std::string, std::string> homes;
};

// The three steps that mixed the libraries up while "Library Name" decided for both users.
TEST_F(WineTwoUsers, EachKeepsTheirOwnActiveLibrary) {
  settings("Lib 1", 1, 1, 0);
  for (const std::string user : {"first", "second"}) {
    fill(musicOf(user) / "Molvane" / "Lib 1", kDatabase, user + " Lib 1");
    fill(musicOf(user) / "Molvane" / "Lib 2", kDatabase, user + " Lib 2");
    fill(musicOf(user) / "iTunes", kDatabase, user + " Lib 1");
  }

  // 1. The second user makes their "Lib 1" active and uses iTunes.
  startAs("second");
  makeActive("Lib 1");
  fill(musicOf("second") / "iTunes", kDatabase, "second Lib 1 played");
  const auto secondsFiles = filesOf("second");

  // 2. The first user makes their "Lib 2" active: "Library Name" now reads "Lib 2".
  startAs("first");
  EXPECT_EQ(activeSlot(), "Lib 1");
  makeActive("Lib 2");
  EXPECT_EQ(stored("Library Name", REG_SZ), bytesOf(std::string("Lib 2\0", 6)));
  EXPECT_EQ(filesOf("second"), secondsFiles);

  // 3. The second user's lamp stands beside their "Lib 1"; making their "Lib 2" active, with
  // the iTunes files saved back, files what they did in iTunes under "Lib 1".
  startAs("second");
  EXPECT_EQ(activeSlot(), "Lib 1");
  EXPECT_TRUE(form1->globals().ActiveLibKnown);
  const auto firstsFiles = filesOf("first");
  makeActive("Lib 2");
  EXPECT_EQ(database("second", "Molvane\\Lib 1"),
            libraryFileBytes("second Lib 1 played:iTunes Library.itl"));
  EXPECT_EQ(database("second", "Molvane\\Lib 2"),
            libraryFileBytes("second Lib 2:iTunes Library.itl"));
  EXPECT_EQ(database("second", "iTunes"), libraryFileBytes("second Lib 2:iTunes Library.itl"));
  EXPECT_EQ(filesOf("first"), firstsFiles);
  EXPECT_EQ(database("first", "Molvane\\Lib 1"),
            libraryFileBytes("first Lib 1:iTunes Library.itl"));
  EXPECT_EQ(database("first", "Molvane\\Lib 2"),
            libraryFileBytes("first Lib 2:iTunes Library.itl"));
  EXPECT_EQ(database("first", "iTunes"), libraryFileBytes("first Lib 2:iTunes Library.itl"));

  // Each user's record is a hidden file in their libraries root.
  for (const std::string user : {"first", "second"}) {
    const stdfs::path record = musicOf(user) / "Molvane" / ActiveLibraryRecord::kFileName;
    EXPECT_EQ(readText(record), ActiveLibraryRecord::encode("Lib 2")) << user;
    const DWORD attributes = GetFileAttributesA(record.string().c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << user;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << user;
  }

  // The first user still finds their "Lib 2" active.
  startAs("first");
  EXPECT_EQ(activeSlot(), "Lib 2");
}

}  // namespace
