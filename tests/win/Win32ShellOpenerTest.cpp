// The shell's "open" through ShellExecuteA: what the program passes reaches the started program.
#include <gtest/gtest.h>
// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <filesystem>
#include <initializer_list>
#include <string>

#include "TempDir.h"
#include "WinTestSupport.h"
#include "win32/Win32ShellOpener.h"

namespace {

// The shell starts the program and does not wait for it, so wait for the line it writes (at
// most a minute: a slow Wine start-up, not a measure of anything).
std::string awaitLine(const std::filesystem::path& file) {
  std::string text;
  for (int i = 0; i < 600; ++i) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      try {
        text = readText(file);
      } catch (const std::exception&) {
        text.clear();  // still open in the writer
      }
      if (text.find('\n') != std::string::npos) return text;
    }
    Sleep(100);
  }
  return text.empty() ? std::string("<never written>") : text;
}

std::string firstLine(std::string text) {
  const auto end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.erase(end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(Win32ShellOpener, PassesTheParametersAndTheFolderToTheOpenedProgram) {
  TempDir dir;
  Win32ShellOpener shell;
  EXPECT_EQ(shell.open(0, "open", "cmd.exe", "/c echo opened %CD%> marker.txt", dir.programPath(),
                       SW_HIDE),
            "");
  // The marker lands in the folder given, which was the program's current folder.
  EXPECT_EQ(firstLine(awaitLine(dir.path() / "marker.txt")), "opened " + dir.programPath());
}

TEST(Win32ShellOpener, OpensADocumentByItsTypeWithoutParametersOrFolder) {
  TempDir dir;
  writeText(dir.path() / "document.bat", "@echo off\r\necho document opened> \"%~dp0ran.txt\"\r\n");
  Win32ShellOpener shell;
  EXPECT_EQ(shell.open(0, "open", dir.programPath() + "\\document.bat", "", "", SW_HIDE), "");
  EXPECT_EQ(firstLine(awaitLine(dir.path() / "ran.txt")), "document opened");
}

// A help file that is not there: the shell's answer comes back in the system's words.
TEST(Win32ShellOpener, AMissingFileIsAnsweredInWords) {
  TempDir dir;
  Win32ShellOpener shell;
  EXPECT_EQ(
      shell.open(0, "open", dir.programPath() + "\\Molvane Help.chm", "", "", SW_SHOWMAXIMIZED),
      Win32ShellOpener::reasonFor(ERROR_FILE_NOT_FOUND));
}

// The shell's own answers, which are no system error codes, each have words of their own.
TEST(Win32ShellOpener, EveryShellAnswerHasWords) {
  for (std::intptr_t code : std::initializer_list<std::intptr_t>{
           0, SE_ERR_FNF, SE_ERR_PNF, SE_ERR_ACCESSDENIED, SE_ERR_OOM, ERROR_BAD_FORMAT,
           SE_ERR_SHARE, SE_ERR_ASSOCINCOMPLETE, SE_ERR_DDETIMEOUT, SE_ERR_DDEFAIL, SE_ERR_DDEBUSY,
           SE_ERR_NOASSOC, SE_ERR_DLLNOTFOUND}) {
    SCOPED_TRACE(code);
    const std::string reason = Win32ShellOpener::reasonFor(code);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find("the shell answered"), std::string::npos) << reason;
    EXPECT_NE(reason.back(), '.') << "the message adds its own full stop";
  }
}

}  // namespace
