// What a later start hands the running copy, which any process of the user may send: a line
// that is taken is exactly what the writer writes for the request it gives, and every request
// the writer writes comes back; the command line's own reading never fails to give a request,
// and what it calls bad says why.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FuzzCheck.h"
#include "shell/WindowsCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  using CommandLine::Request;

  if (const std::optional<Request> request = CommandLine::decode(input)) {
    require(CommandLine::encode(*request) == input,
            "a line the running copy takes is the writer's line for its request");
    require(input.find('\n') == std::string::npos, "a request is one line");
  }

  // The input as a Windows command line: split, read, and each argument joined back.
  std::vector<std::string> arguments = WindowsCommandLine::split(input);
  require(!arguments.empty(), "a command line has at least the program's name");
  arguments.erase(arguments.begin());
  std::vector<std::string> back = WindowsCommandLine::split("p " + WindowsCommandLine::join(arguments));
  back.erase(back.begin());
  require(back == arguments, "joined arguments split back into themselves");
  const Request request = CommandLine::parse(arguments);
  require((request.kind == Request::Kind::Bad) != request.problem.empty(),
          "a bad command line, and only one, says why");
  if (request.kind == Request::Kind::Activate) {
    require(!request.library.empty(), "a library to activate has a name");
    require(CommandLine::decode(CommandLine::encode(request)) == std::optional<Request>(request),
            "every request to activate goes over to the running copy as it is");
  }
  return 0;
}
