// Shortcuts made through the shell, read back the way Explorer reads them (IShellLinkW).
#include <gtest/gtest.h>

#include "WinTestSupport.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "win32/Win32DesktopShortcuts.h"
#include "win32/Win32KnownFolders.h"

namespace {

struct Link {
  std::wstring path, arguments, folder, icon, description;
  // An index of -1 stays when GetIconLocation fails, so an unread index cannot pass for index 0.
  int iconIndex = -1;
};

// What a .lnk file says, as the shell reads it.
bool readLink(const std::string& file, Link& out) {
  // A second initialisation on this thread returns S_FALSE, which still counts as SUCCEEDED and
  // must be balanced; a failure such as a different apartment mode is not balanced with
  // CoUninitialize.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  IPersistFile* persisted = nullptr;
  // The && chain skips QueryInterface once CoCreateInstance has failed, leaving persisted null.
  bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IShellLinkW, reinterpret_cast<void**>(&link))) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted)));
  std::wstring wide(file.begin(), file.end());
  // A failed creation short-circuits here, before persisted is dereferenced.
  ok = ok && SUCCEEDED(persisted->Load(wide.c_str(), STGM_READ));
  wchar_t text[1024];
  // SLGP_RAWPATH gives the path as stored in the link, without expanding environment variables.
  if (ok && SUCCEEDED(link->GetPath(text, 1024, nullptr, SLGP_RAWPATH))) out.path = text;
  if (ok && SUCCEEDED(link->GetArguments(text, 1024))) out.arguments = text;
  if (ok && SUCCEEDED(link->GetWorkingDirectory(text, 1024))) out.folder = text;
  if (ok && SUCCEEDED(link->GetDescription(text, 1024))) out.description = text;
  // Each field is filled only when its own read succeeds; the others keep their empty defaults.
  if (ok && SUCCEEDED(link->GetIconLocation(text, 1024, &out.iconIndex))) out.icon = text;
  if (persisted) persisted->Release();
  if (link) link->Release();
  // CoUninitialize is called only when this function's own initialisation succeeded, keeping the
  // calls paired.
  if (SUCCEEDED(init)) CoUninitialize();
  return ok;
}

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

struct Win32DesktopShortcutsTest : ::testing::Test {
  TempDir dir;
  std::string program = dir.programPath() + "\\Molvane.exe";
  std::string file = dir.programPath() + "\\iTunes (Party Mix).lnk";
  DesktopShortcuts::Shortcut shortcut{
      "iTunes (Party Mix)", "Makes \"Party Mix\" the active library in Molvane and starts iTunes.",
      {"/activate", "Party Mix", "/start-itunes"}};
  // The program file is written so that the program the shortcut names exists on disk.
  void SetUp() override { writeText(dir.path() / "Molvane.exe", "a program"); }
};

TEST_F(Win32DesktopShortcutsTest, TheShortcutStartsMolvaneWithTheCommandInItsFolder) {
  ScratchKey appPath(HKEY_CURRENT_USER,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iTunes.exe");
  // Deleting the key's unnamed default value removes any registration from this per-user key.
  RegDeleteValueA(appPath.handle(), nullptr);
  // If a program is still found, the test stops, because the icon expectations below assume none.
  ASSERT_EQ(Win32DesktopShortcuts::iTunesProgram(), "") << "an iTunes is registered on this machine";
  Win32DesktopShortcuts shortcuts(program, dir.programPath());
  EXPECT_EQ(shortcuts.folder(), dir.programPath());
  EXPECT_EQ(shortcuts.fileName("iTunes (Party Mix)"), "iTunes (Party Mix).lnk");
  ASSERT_TRUE(shortcuts.make(file, shortcut));
  Link link;
  ASSERT_TRUE(readLink(file, link));
  EXPECT_EQ(link.path, wide(program));
  // The arguments are joined with spaces, and only "Party Mix", which holds a space, is quoted.
  EXPECT_EQ(link.arguments, L"/activate \"Party Mix\" /start-itunes");
  EXPECT_EQ(link.folder, wide(dir.programPath()));
  EXPECT_EQ(link.description, wide(shortcut.comment));
  // Without iTunes, Molvane's own icon.
  EXPECT_EQ(link.icon, wide(program));
  EXPECT_EQ(link.iconIndex, 0);
}

// With iTunes installed (its App Paths registration names its program), the shortcut shows
// iTunes' icon; made again, the file is replaced.
TEST_F(Win32DesktopShortcutsTest, WithITunesInstalledTheShortcutShowsItsIcon) {
  const std::string iTunes = dir.programPath() + "\\iTunes.exe";
  writeText(dir.path() / "iTunes.exe", "iTunes");
  ScratchKey appPath(HKEY_CURRENT_USER,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iTunes.exe");
  // The registered path is written in quotes; iTunesProgram gives it back without them.
  appPath.setString("", "\"" + iTunes + "\"");
  EXPECT_EQ(Win32DesktopShortcuts::iTunesProgram(), iTunes);
  Win32DesktopShortcuts shortcuts(program, dir.programPath());
  // A file of the same name with junk content already stands there, and make must replace it with
  // a link the shell can read.
  writeText(dir.path() / "iTunes (Party Mix).lnk", "an older shortcut");
  ASSERT_TRUE(shortcuts.make(file, shortcut));
  Link link;
  ASSERT_TRUE(readLink(file, link));
  EXPECT_EQ(link.icon, wide(iTunes));
  EXPECT_EQ(link.arguments, L"/activate \"Party Mix\" /start-itunes");
  // A registration naming a program that is not there counts for nothing.
  appPath.setString("", dir.programPath() + "\\gone.exe");
  EXPECT_EQ(Win32DesktopShortcuts::iTunesProgram(), "");
}

// What a shortcut starts, read back: the arguments of one that starts this program (its path in
// any case), nothing for one that starts another program, a file that is no shortcut, or none.
TEST_F(Win32DesktopShortcutsTest, ReadsBackTheArgumentsOfItsOwnShortcutsOnly) {
  Win32DesktopShortcuts shortcuts(program, dir.programPath());
  // The arguments hold embedded quotes, a trailing backslash and an empty string, the cases where
  // naive quoting loses information; they must come back exactly.
  const DesktopShortcuts::Shortcut odd{"t", "c", {"/activate", "A \"quoted\" \\ name\\", ""}};
  ASSERT_TRUE(shortcuts.make(file, odd));
  EXPECT_EQ(shortcuts.argumentsOf(file), odd.arguments);
  ASSERT_TRUE(shortcuts.make(file, shortcut));
  EXPECT_EQ(shortcuts.argumentsOf(file), shortcut.arguments);
  std::string upper = program;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A program path given in upper case still counts as the same program, so the path is compared
  // without regard to case.
  EXPECT_EQ(Win32DesktopShortcuts(upper, dir.programPath()).argumentsOf(file), shortcut.arguments);

  writeText(dir.path() / "Other.exe", "another program");
  const std::string other = dir.programPath() + "\\other.lnk";
  ASSERT_TRUE(Win32DesktopShortcuts(dir.programPath() + "\\Other.exe", dir.programPath())
                  .make(other, shortcut));
  // A link to another program gives nullopt, not that program's arguments.
  EXPECT_EQ(shortcuts.argumentsOf(other), std::nullopt);
  writeText(dir.path() / "notes.lnk", "the user's notes");
  // A file with a .lnk name that is not a shortcut, and a missing file, both give nullopt.
  EXPECT_EQ(shortcuts.argumentsOf(dir.programPath() + "\\notes.lnk"), std::nullopt);
  EXPECT_EQ(shortcuts.argumentsOf(dir.programPath() + "\\missing.lnk"), std::nullopt);
}

TEST_F(Win32DesktopShortcutsTest, AShortcutThatCannotBeSavedSaysWhy) {
  Win32DesktopShortcuts shortcuts(program, dir.programPath());
  const fs::Result r = shortcuts.make(dir.programPath() + "\\no such folder\\x.lnk", shortcut);
  // A Result converts to false on failure, and its reason must say why.
  EXPECT_FALSE(r);
  EXPECT_FALSE(r.reason.empty());
}

TEST(Win32KnownFolders, TheDesktopIsAFolderOfTheUsers) {
  const std::string desktop = Win32KnownFolders::desktop();
  ASSERT_FALSE(desktop.empty());
  const DWORD attributes = GetFileAttributesA(desktop.c_str());
  // The desktop path must name an existing folder, not merely be non-empty.
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      << desktop;
}

}  // namespace
