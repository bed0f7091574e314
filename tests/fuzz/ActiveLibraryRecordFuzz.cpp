// The record of the active library, which a person or another program may change: a text the
// reader takes is exactly the text the writer writes for the name it gives, and that name is one
// the library scan lists and that stays inside the libraries root; every such name comes back
// from the writer's text as it was.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ActiveLibraryRecord.h"
#include "FuzzCheck.h"
#include "LibraryNames.h"

namespace {

bool staysInTheRoot(const std::string& name) {
  return !name.empty() && name.find_first_of(std::string("\\/\0", 3)) == std::string::npos &&
         name.find_first_not_of(". ") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  if (const std::optional<std::string> name = ActiveLibraryRecord::decode(input)) {
    require(ActiveLibraryRecord::encode(*name) == input,
            "a text the reader takes is the writer's text for its name");
    require(LibraryNames::isLibraryEntry(*name), "a name the reader gives is listed by the scan");
    require(staysInTheRoot(*name), "a name the reader gives stays inside the libraries root");
  }

  // The input as a library's name.
  if (LibraryNames::isLibraryEntry(input) && staysInTheRoot(input)) {
    const std::string text = ActiveLibraryRecord::encode(input);
    require(ActiveLibraryRecord::decode(text) == std::optional<std::string>(input),
            "every library's name comes back from the writer's text");
    require(text.find('\r') == std::string::npos && text.find('\t') == std::string::npos,
            "the writer's text keeps to its lines");
  }
  return 0;
}
