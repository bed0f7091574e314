/*
 * Turns the program's arguments into a Request, turns a Request back into arguments, and carries a
 * Request between two copies as one tab-separated line. parse classifies each argument through
 * optionOf, which accepts "/" or "--" in any case. activateArguments writes what parse reads back.
 * encode and decode form the line a starting copy hands to the one already running, and the text
 * functions build what boxes show from the same prefix and the Request's problem.
 */
#include "CommandLine.h"

#include "Quoted.h"
#include "RecordText.h"

namespace CommandLine {

namespace {

enum class Option { None, Activate, StartITunes, Help };

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string text) {
  for (char& c : text) c = asciiLower(c);
  return text;
}

// Which option an argument is, with either prefix and in any case.
Option optionOf(const std::string& argument) {
  // Help forms are matched whole before any prefix is stripped, so "-h" counts even though a
  // single "-" is no prefix otherwise: "-activate" is None.
  const std::string a = lowered(argument);
  if (a == "/?" || a == "-h" || a == "--help" || a == "/help") return Option::Help;
  std::string word;
  if (a.rfind("--", 0) == 0) word = a.substr(2);
  else if (a.rfind('/', 0) == 0) word = a.substr(1);
  else return Option::None;
  if (word == "activate") return Option::Activate;
  if (word == "start-itunes") return Option::StartITunes;
  return Option::None;
}

Request bad(std::string problem) {
  Request r;
  r.kind = Request::Kind::Bad;
  r.problem = std::move(problem);
  return r;
}

std::string prefix(Style style) { return style == Style::Windows ? "/" : "--"; }

const char* const kActivate = "activate";
const char* const kStartITunes = "start-itunes";

}  // namespace

Request parse(const std::vector<std::string>& arguments) {
  // Help anywhere wins, even beside arguments that would otherwise be refused: ["/x", "/?"] gives
  // Help, not Bad.
  for (const std::string& a : arguments)
    if (optionOf(a) == Option::Help) return Request{Request::Kind::Help, {}, false, {}};
  Request request;
  std::string startOption;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    switch (optionOf(a)) {
      case Option::Activate: {
        if (request.kind == Request::Kind::Activate)
          return bad(quoted(a) + " can be given only once.");
        // A name is never one of the options: "--activate --start-itunes" lacks the name.
        if (i + 1 >= arguments.size() || arguments[i + 1].empty() ||
            optionOf(arguments[i + 1]) != Option::None)
          return bad("The name of a library must follow " + quoted(a) + ".");
        request.kind = Request::Kind::Activate;
        // The name is consumed here, so the loop never reads it as an argument of its own. Only a
        // recognised option is refused as a name, so "--other" is taken as one.
        request.library = arguments[++i];
        break;
      }
      // This option may repeat without complaint; startOption keeps the last spelling, so the
      // message below quotes it as typed.
      case Option::StartITunes:
        request.startITunes = true;
        startOption = a;
        break;
      // A bare word with no activate before it lands here, as does an unrecognised option.
      default:
        return bad("Unknown argument " + quoted(a) + ".");
    }
  }
  // This is checked after the loop so the options may come in either order: ["/start-itunes",
  // "/activate", "Jazz"] is accepted.
  if (request.startITunes && request.kind != Request::Kind::Activate)
    return bad(quoted(startOption) + " goes with the library to make active first.");
  return request;
}

std::vector<std::string> activateArguments(const std::string& library, bool startITunes,
                                           Style style) {
  // For Windows style, "Jazz" and startITunes, this gives {"/activate", "Jazz", "/start-itunes"},
  // which parse turns back into the same request.
  std::vector<std::string> out = {prefix(style) + kActivate, library};
  if (startITunes) out.push_back(prefix(style) + kStartITunes);
  return out;
}

std::string usage(Style style) {
  const std::string p = prefix(style);
  const std::string name = style == Style::Windows ? "\"<name>\"" : "<name>";
  const std::string program = style == Style::Windows ? "Molvane.exe" : "molvane";
  return "Usage: " + program + " " + p + "activate " + name + " [" + p + "start-itunes]\n\n" +
         p + "activate " + name + "\tmakes the library <name> active, as \"Make library active\" "
         "does.\n" + p + "start-itunes\tthen starts iTunes.\n\n"
         "Without arguments Molvane starts as usual.";
}

std::string badCommandLineText(const Request& request, Style style) {
  return request.problem + "\n\n" + usage(style);
}

std::string noLibraryText(const std::string& library) {
  return "There is no library named " + quoted(library) + ".";
}

std::string busyText() {
  return "Molvane is in the middle of something else in its window. Finish that, then try "
         "again.";
}

std::string unreachableText(const std::string& why) {
  return "Molvane is running, but it could not be given the command: " + why + ".";
}

std::string encode(const Request& request) {
  // Nothing to hand over but the start itself, which brings the running copy to the front.
  if (request.kind != Request::Kind::Activate) return {};
  // For "Jazz" with startITunes the line is "activate", tab, "Jazz", tab, "start-itunes".
  std::string line = std::string(kActivate) + "\t" + RecordText::escape(request.library);
  if (request.startITunes) line += std::string("\t") + kStartITunes;
  return line;
}

std::optional<Request> decode(const std::string& line) {
  // The empty line is a plain start. Since encode gives it for every kind but Activate, a Help or
  // Bad request arrives as Start.
  if (line.empty()) return Request{};
  const std::vector<std::string> fields = RecordText::split(line, '\t');
  // There must be two or three fields, and the first must be the activate word exactly, in lower
  // case as encode writes it.
  if (fields.size() < 2 || fields.size() > 3 || fields[0] != kActivate) return std::nullopt;
  Request request;
  request.kind = Request::Kind::Activate;
  if (!RecordText::unescape(fields[1], request.library) || request.library.empty())
    return std::nullopt;
  if (fields.size() == 3) {
    if (fields[2] != kStartITunes) return std::nullopt;
    request.startITunes = true;
  }
  // Only what encode writes: a line end or a tab left raw in the name is no request.
  if (encode(request) != line) return std::nullopt;
  return request;
}

}  // namespace CommandLine
