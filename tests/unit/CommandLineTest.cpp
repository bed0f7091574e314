/*
 * Checks how a command line becomes a request. WindowsCommandLine::split breaks a raw line into
 * arguments by the C run-time rules, and CommandLine::parse turns those arguments, without the
 * program's name, into a Request. join and activateArguments build argument lists that must split
 * and parse back into the same request. encode and decode carry a Request as a single line from a
 * later start to the running copy, and the usage and error texts are checked for each Style.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseNames.h"
#include "CommandLine.h"
#include "CommandRequests.h"
#include "shell/WindowsCommandLine.h"

using CommandLine::Request;
using Kind = CommandLine::Request::Kind;

namespace {

// A command line as Windows hands it over, split as the Windows program splits it, then
// understood as both programs do.
struct CommandCase {
  const char* what;
  // split's first element, the program's name, is erased before parse sees the rest.
  std::string line;  // the whole line, the program's name first
  Request expected;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.what; }

// Only the kind and the problem text are set, and the expected problem quotes the option as the
// user typed it.
Request bad(const std::string& problem) { return {Kind::Bad, {}, false, problem}; }
// A default Request is an ordinary start; it is also the only request that encodes to an empty
// line.
const Request kStart{};
const Request kHelp{Kind::Help, {}, false, {}};

// A quoted path containing a blank, so the program's name must come back as a single argument.
const std::string kProgram = "\"C:\\Program Files\\Zarnet\\Molvane\\Molvane.exe\"";

class CommandLines : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLines, AreUnderstoodAsTheySay) {
  const CommandCase& c = GetParam();
  std::vector<std::string> arguments = WindowsCommandLine::split(c.line);
  // Erasing begin() on an empty vector would be undefined, so the test stops here instead.
  ASSERT_FALSE(arguments.empty());
  arguments.erase(arguments.begin());
  // Request may have no printer, so a failure prints the parsed kind as a number, along with its
  // library and problem.
  EXPECT_EQ(CommandLine::parse(arguments), c.expected)
      << "got kind " << static_cast<int>(CommandLine::parse(arguments).kind) << ", library ["
      << CommandLine::parse(arguments).library << "], problem ["
      << CommandLine::parse(arguments).problem << "]";
}

// Options take a "/" or "--" prefix and match in any case; a single "-" or a name glued on with
// ":" is unknown, and names keep their case. The problem names the option as typed, such as
// "/Activate" for the repeated one.
INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLines,
    ::testing::Values(
        CommandCase{"nothing starts as usual", kProgram, kStart},
        CommandCase{"blanks only start as usual", kProgram + "   \t ", kStart},
        CommandCase{"slash activate", kProgram + " /activate Kids", activate("Kids")},
        CommandCase{"dashes activate", kProgram + " --activate Kids", activate("Kids")},
        CommandCase{"slash activate with start itunes",
                    kProgram + " /activate \"Kids\" /start-itunes", activate("Kids", true)},
        CommandCase{"dashes activate with start itunes",
                    kProgram + " --activate Kids --start-itunes", activate("Kids", true)},
        CommandCase{"start itunes first", kProgram + " --start-itunes /activate Kids",
                    activate("Kids", true)},
        CommandCase{"prefixes mixed", kProgram + " /activate Kids --start-itunes",
                    activate("Kids", true)},
        CommandCase{"options in any case", kProgram + " /ACTIVATE Kids /Start-iTunes",
                    activate("Kids", true)},
        CommandCase{"the name keeps its case", kProgram + " /activate kIDS", activate("kIDS")},
        CommandCase{"a quoted name with blanks", kProgram + " /activate \"Party Mix 2\"",
                    activate("Party Mix 2")},
        CommandCase{"a name quoted in the middle", kProgram + " /activate Party\" \"Mix",
                    activate("Party Mix")},
        CommandCase{"a quote inside quotes doubled", kProgram + " /activate \"A \"\"B\"\"\"",
                    activate("A \"B\"")},
        CommandCase{"a quote escaped with a backslash", kProgram + " /activate A\\\"B",
                    activate("A\"B")},
        CommandCase{"backslashes not before a quote stay", kProgram + " /activate A\\\\B",
                    activate("A\\\\B")},
        CommandCase{"a name that looks like a switch of another program",
                    kProgram + " /activate -Kids", activate("-Kids")},
        CommandCase{"an unquoted program name", "Molvane.exe /activate Kids", activate("Kids")},
        CommandCase{"help asked with a question mark", kProgram + " /?", kHelp},
        CommandCase{"help asked with dashes", kProgram + " --help /activate Kids", kHelp},
        CommandCase{"the name missing", kProgram + " /activate",
                    bad("The name of a library must follow \"/activate\".")},
        CommandCase{"the name empty", kProgram + " --activate \"\"",
                    bad("The name of a library must follow \"--activate\".")},
        CommandCase{"an option where the name goes", kProgram + " /activate /start-itunes",
                    bad("The name of a library must follow \"/activate\".")},
        CommandCase{"activate given twice", kProgram + " /activate A /Activate B",
                    bad("\"/Activate\" can be given only once.")},
        CommandCase{"start itunes alone", kProgram + " --start-itunes",
                    bad("\"--start-itunes\" goes with the library to make active first.")},
        CommandCase{"an unknown option", kProgram + " /activate Kids /quit",
                    bad("Unknown argument \"/quit\".")},
        CommandCase{"an unknown word", kProgram + " Kids", bad("Unknown argument \"Kids\".")},
        CommandCase{"a single dash prefix", kProgram + " -activate Kids",
                    bad("Unknown argument \"-activate\".")},
        CommandCase{"the option glued to its name", kProgram + " /activate:Kids",
                    bad("Unknown argument \"/activate:Kids\".")}),
    WhatName());

// Splitting as the C run-time library does, including what the program's name keeps.
TEST(WindowsCommandLine, SplitsTheProgramsNameWithoutTreatingItsBackslashes) {
  // Inside the program's name a backslash escapes nothing: the second quote closes the name, which
  // keeps its trailing backslash.
  EXPECT_EQ(WindowsCommandLine::split("\"C:\\a b\\\" x"),
            (std::vector<std::string>{"C:\\a b\\", "x"}));
  // A pair of quotes with nothing between them yields an empty argument, not nothing.
  EXPECT_EQ(WindowsCommandLine::split("C:\\a\\b.exe   \"\""),
            (std::vector<std::string>{"C:\\a\\b.exe", ""}));
  // An even run before a quote halves and the quote groups; an odd one keeps the quote.
  EXPECT_EQ(WindowsCommandLine::split("p \"a\\\\\" \"b\\\\\\\"c\""),
            (std::vector<std::string>{"p", "a\\", "b\\\"c"}));
  // A quote left open runs to the end.
  EXPECT_EQ(WindowsCommandLine::split("p \"a b"), (std::vector<std::string>{"p", "a b"}));
}

// What a shortcut's arguments are joined into comes back as they were, whatever they hold.
TEST(WindowsCommandLine, JoinedArgumentsSplitBackIntoThemselves) {
  // Each entry is something join must quote or escape: an empty argument, a tab, trailing
  // backslashes, an inner quote, backslashes before a quote, and leading or trailing blanks.
  const std::vector<std::vector<std::string>> cases = {
      {"/activate", "Kids", "/start-itunes"},
      {"/activate", "Party Mix"},
      {"", "a\tb", "ends with a backslash\\", "\\\\server\\share\\", "quote\"inside",
       "backslashes then a quote\\\\\"", " lead", "trail "},
  };
  for (const std::vector<std::string>& arguments : cases) {
    // The "p " in front stands in for the program's name, so the joined text is split by the
    // argument rules rather than the name rules.
    std::vector<std::string> back = WindowsCommandLine::split("p " + WindowsCommandLine::join(arguments));
    back.erase(back.begin());
    EXPECT_EQ(back, arguments) << WindowsCommandLine::join(arguments);
  }
  // Only the argument with a blank is quoted.
  EXPECT_EQ(WindowsCommandLine::join({"/activate", "Party Mix", "/start-itunes"}),
            "/activate \"Party Mix\" /start-itunes");
}

// The arguments a shortcut carries are understood as the request they stand for, on both
// systems.
TEST(CommandLine, ShortcutArgumentsAskForTheirLibrary) {
  // One parser reads both styles' arguments, and a name holding a blank and "&" survives each.
  for (const CommandLine::Style style : {CommandLine::Style::Windows, CommandLine::Style::Posix})
    for (const bool start : {false, true})
      EXPECT_EQ(CommandLine::parse(CommandLine::activateArguments("Kids & Co", start, style)),
                activate("Kids & Co", start));
  EXPECT_EQ(CommandLine::activateArguments("Kids", true, CommandLine::Style::Windows),
            (std::vector<std::string>{"/activate", "Kids", "/start-itunes"}));
  EXPECT_EQ(CommandLine::activateArguments("Kids", false, CommandLine::Style::Posix),
            (std::vector<std::string>{"--activate", "Kids"}));
}

TEST(CommandLine, TheUsageIsWrittenAsEachSystemWritesOptions) {
  // rfind with a start of 0 is a starts-with test.
  EXPECT_EQ(CommandLine::usage(CommandLine::Style::Windows).rfind(
                "Usage: Molvane.exe /activate \"<name>\" [/start-itunes]\n", 0),
            0u);
  EXPECT_EQ(CommandLine::usage(CommandLine::Style::Posix)
                .rfind("Usage: molvane --activate <name> [--start-itunes]\n", 0),
            0u);
  const Request unknown = CommandLine::parse({"--quit"});
  // A bad command line's text is the problem, a blank line, then the usage for the style.
  EXPECT_EQ(CommandLine::badCommandLineText(unknown, CommandLine::Style::Posix),
            "Unknown argument \"--quit\".\n\n" + CommandLine::usage(CommandLine::Style::Posix));
  EXPECT_EQ(CommandLine::noLibraryText("Kids"), "There is no library named \"Kids\".");
}

// What goes from a later start to the running copy: what encode writes comes back, and nothing
// else is a request.
TEST(CommandLine, AHandedRequestComesBackAsItWas) {
  for (const Request& r : {kStart, activate("Kids"), activate("Kids", true),
                           activate("tab\there, 100% and a\nline", true)}) {
    const std::string line = CommandLine::encode(r);
    // A newline would break the one-line hand-over, so encode must never write one, even for a
    // name that holds one.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.empty(), r.kind == Kind::Start) << line;
    EXPECT_EQ(CommandLine::decode(line), r) << line;
  }
  // decode is strict: a missing or empty name, trailing or unknown fields, a raw newline or
  // carriage return, a malformed percent sequence, a differently cased kind word, an unknown kind,
  // stray bytes, and help are all rejected.
  for (const std::string garbage :
       {"activate", "activate\t", "activate\tKids\tstart-itunes\t", "activate\tKids\tstart",
        "activate\tKi\nds", "activate\t%zz", "activate\tKids\r", "ACTIVATE\tKids", "raise", " ",
        "\xff\xfe", "help"})
    EXPECT_FALSE(CommandLine::decode(garbage)) << garbage;
}

}  // namespace
