#pragma once

#include <optional>
#include <string>
#include <vector>

// The program's command line: nothing, which starts Molvane as the user knows it, or
//   Molvane.exe /activate "<name>" [/start-itunes]      (Windows)
//   molvane --activate <name> [--start-itunes]          (elsewhere)
// which makes a library active as "Make library active" does. Both systems take both prefixes,
// and options in any case; the name is compared as Windows compares library names.
namespace CommandLine {

// How the usage and the shortcuts write the options.
enum class Style { Windows, Posix };

// What the program ends with, and what a running copy answers a command handed to it.
inline constexpr int kDone = 0;            // it did what was asked
inline constexpr int kNotDone = 1;         // refused, failed, or the user answered No
inline constexpr int kBadCommandLine = 2;  // nothing was understood, nothing was done
// Only between two copies: the running copy was in the middle of something (a question, a
// switch, a dialog) and did not take the command. The copy that asked says so and ends with
// kNotDone.
inline constexpr int kBusy = 3;

struct Request {
  enum class Kind {
    Start,     // no command: start, or bring the running copy's window to the front
    Activate,  // make `library` active, and start iTunes after it with startITunes
    Help,      // show the usage
    Bad,       // not understood: `problem` says why
  };
  Kind kind = Kind::Start;
  std::string library;
  bool startITunes = false;
  std::string problem;

  bool operator==(const Request&) const = default;
};

// The arguments after the program's own name.
Request parse(const std::vector<std::string>& arguments);

// The arguments that ask for a library to be made active, as a shortcut gives them.
std::vector<std::string> activateArguments(const std::string& library, bool startITunes,
                                           Style style);

// The usage, for a box (and, on Linux, standard error or output).
std::string usage(Style style);
// What a box says about a command line that was not understood: why, then the usage.
std::string badCommandLineText(const Request& request, Style style);
// What the command says when no library has that name.
std::string noLibraryText(const std::string& library);
// What the asking copy says when the running copy was busy, or could not be reached.
std::string busyText();
std::string unreachableText(const std::string& why);

// The request as one line handed to the running copy, and back: empty for a start without a
// command. decode takes only what encode writes; anything else (cut short, garbage) is no
// request.
std::string encode(const Request& request);
std::optional<Request> decode(const std::string& line);

}  // namespace CommandLine
