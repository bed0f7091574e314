#include "posix/FreedesktopShortcuts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "posix/PosixFileSystem.h"

namespace {

// Each argument comes back from the Exec key as it was: quoted where the format reserves one of
// its characters, with the four it escapes escaped, and "%" doubled, which is no field code.
TEST(FreedesktopShortcuts, ExecArgumentsAreQuotedAsTheFormatSays) {
  const struct {
    const char* what;
    std::string argument, written;
  } cases[] = {
      {"a plain word", "--activate", "--activate"},
      {"a path", "/usr/bin/molvane", "/usr/bin/molvane"},
      {"blanks", "Party Mix", "\"Party Mix\""},
      {"parentheses", "Kids (2)", "\"Kids (2)\""},
      {"a quote", "A\"B", "\"A\\\"B\""},
      {"a dollar and a backtick", "$HOME`x`", "\"\\$HOME\\`x\\`\""},
      {"a backslash", "a\\b", "\"a\\\\b\""},
      {"a percent sign", "100%", "100%%"},
      {"a percent sign in quotes", "100% Rock", "\"100%% Rock\""},
      {"nothing", "", "\"\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FreedesktopShortcuts::execArgument(c.argument), c.written) << c.what;
}

TEST(FreedesktopShortcuts, StringValuesEscapeWhatWouldBreakTheLine) {
  EXPECT_EQ(FreedesktopShortcuts::escapedValue("iTunes (Kids)"), "iTunes (Kids)");
  EXPECT_EQ(FreedesktopShortcuts::escapedValue("a\\b\nc\td\re"), "a\\\\b\\nc\\td\\re");
  EXPECT_EQ(FreedesktopShortcuts::escapedValue(" lead and inner"), "\\slead and inner");
}

TEST(FreedesktopShortcuts, TheLauncherStartsTheProgramWithTheArguments) {
  const DesktopShortcuts::Shortcut shortcut{
      "iTunes (Party Mix)", "Makes \"Party Mix\" the active library in Molvane and starts iTunes.",
      {"--activate", "Party Mix", "--start-itunes"}};
  EXPECT_EQ(FreedesktopShortcuts::entryText("/usr/bin/molvane", "molvane", shortcut),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=iTunes (Party Mix)\n"
            "Comment=Makes \"Party Mix\" the active library in Molvane and starts iTunes.\n"
            "Exec=/usr/bin/molvane --activate \"Party Mix\" --start-itunes\n"
            "Icon=molvane\n"
            "Terminal=false\n");
  // A backslash in an argument is escaped for the quoting, then again for the string.
  const DesktopShortcuts::Shortcut odd{"t", "c", {"a\\b"}};
  EXPECT_NE(FreedesktopShortcuts::entryText("/p q/molvane", "", odd)
                .find("Exec=\"/p q/molvane\" \"a\\\\\\\\b\"\n"),
            std::string::npos);
}

// Written whole into the desktop's folder, and executable by whoever may read it, as desktops
// ask of a launcher they run.
TEST(FreedesktopShortcuts, MakesAnExecutableLauncherFile) {
  TempDir dir;
  PosixFileSystem files;
  FreedesktopShortcuts shortcuts(files, toProgramPath(dir.path()), "/usr/bin/molvane", "molvane",
                                 FreedesktopShortcuts::desktopTrust(""));
  EXPECT_EQ(shortcuts.folder(), toProgramPath(dir.path()));
  EXPECT_EQ(shortcuts.fileName("iTunes (Kids)"), "iTunes (Kids).desktop");
  const std::filesystem::path file = dir.path() / "iTunes (Kids).desktop";
  const DesktopShortcuts::Shortcut shortcut{"iTunes (Kids)", "c", {"--activate", "Kids"}};
  ASSERT_TRUE(shortcuts.make(toProgramPath(file), shortcut));
  EXPECT_EQ(readText(file), FreedesktopShortcuts::entryText("/usr/bin/molvane", "molvane", shortcut));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_EQ((st.st_mode & (S_IRGRP | S_IROTH)) >> 2, st.st_mode & (S_IXGRP | S_IXOTH));
  EXPECT_FALSE(st.st_mode & (S_IWGRP | S_IWOTH));
}

// A launcher read back: the arguments of one that starts this program, as they were written,
// whatever they hold (random ones, seeded, printed on failure); nothing for one that starts
// another program, breaks the format, or holds a field code, nor for a file that is no launcher.
TEST(FreedesktopShortcuts, ReadsBackTheArgumentsOfItsOwnLaunchersOnly) {
  TempDir dir;
  PosixFileSystem files;
  const std::string program = "/opt/Mol vane/molvane";
  FreedesktopShortcuts shortcuts(files, toProgramPath(dir.path()), program, "molvane");
  const std::string file = toProgramPath(dir.path() / "iTunes (Kids).desktop");
  const std::string alphabet = std::string("aZ %\"'`$\\\t\n\r;&|<>~#*?()=[]") + "\xc3\xa9";
  std::mt19937 random(41);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> arguments;
    const int count = static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
      std::string argument;
      const int length = static_cast<int>(random() % 6);
      for (int j = 0; j < length; ++j) argument += alphabet[random() % alphabet.size()];
      arguments.push_back(argument);
    }
    ASSERT_TRUE(shortcuts.make(file, {"t", "c", arguments}));
    ASSERT_EQ(shortcuts.argumentsOf(file), arguments)
        << ::testing::PrintToString(arguments) << "\n" << readText(dir.path() / "iTunes (Kids).desktop");
  }

  const struct {
    const char* what;
    std::string text;
  } others[] = {
      {"another program", FreedesktopShortcuts::entryText("/usr/bin/other", "", {"t", "c", {"--activate", "Kids"}})},
      {"this program's name in another folder",
       FreedesktopShortcuts::entryText("/usr/bin/molvane", "", {"t", "c", {"--activate", "Kids"}})},
      {"no Exec key", "[Desktop Entry]\nType=Application\nName=t\n"},
      {"an Exec key outside the entry", "[Desktop Entry]\nName=t\n[Desktop Action x]\nExec=\"/opt/Mol vane/molvane\" --activate Kids\n"},
      {"two Exec keys", "[Desktop Entry]\nExec=\"/opt/Mol vane/molvane\" --activate Kids\nExec=\"/opt/Mol vane/molvane\"\n"},
      {"a field code", "[Desktop Entry]\nExec=\"/opt/Mol vane/molvane\" --activate %f\n"},
      {"an unclosed quote", "[Desktop Entry]\nExec=\"/opt/Mol vane/molvane\" \"--activate\n"},
      {"a reserved character unquoted", "[Desktop Entry]\nExec=\"/opt/Mol vane/molvane\" Kids;rm\n"},
      {"the user's notes", "Kids: buy more records\n"},
  };
  for (const auto& c : others) {
    writeText(dir.path() / "iTunes (Kids).desktop", c.text);
    EXPECT_EQ(shortcuts.argumentsOf(file), std::nullopt) << c.what;
  }
  EXPECT_EQ(shortcuts.argumentsOf(toProgramPath(dir.path() / "missing.desktop")), std::nullopt);
  EXPECT_EQ(shortcuts.argumentsOf(toProgramPath(dir.path())), std::nullopt);
}

}  // namespace
